// Work on threads: a task each, or bands of rows a thread each; one thread in the page, which
// is built without threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// The threads for `items` units of work over `rows` rows: `requested`, or when 0 one per core
// but no more than one per `itemsPerThread` (starting a thread costs about as much as some
// thousands of small items); never more than the rows, never none.
inline unsigned int bandThreadCount(unsigned int requested, size_t items, size_t itemsPerThread,
                                    unsigned int rows)
{
#ifdef __EMSCRIPTEN__
    (void)requested, (void)items, (void)itemsPerThread, (void)rows;
    return 1;
#else
    const unsigned int wanted =
        requested ? requested
                  : (unsigned int)std::min<size_t>(std::thread::hardware_concurrency(),
                                                   items / itemsPerThread);
    return std::max(1u, std::min(wanted, rows));
#endif
}

// Runs work(k) for k = 0 to count - 1, each on a thread of its own and work(0) in this thread
// (and in this thread too any the system has no thread for); in the page, one after the other in
// this thread.
template <typename Work> void onThreads(unsigned int count, const Work& work)
{
#ifdef __EMSCRIPTEN__
    for (unsigned int k = 0; k < count; ++k)
        work(k);
#else
    std::vector<std::thread> workers;
    workers.reserve(count);
    for (unsigned int k = 1; k < count; ++k) {
        try {
            workers.emplace_back([&work, k] { work(k); });
        } catch (const std::system_error&) {
            work(k); // no thread to be had: this one does that share too
        }
    }
    if (count > 0)
        work(0u);
    for (std::thread& worker : workers)
        worker.join();
#endif
}

// Runs work(band, firstRow, endRow) over `rows` rows in `threads` bands, the first in this
// thread.
template <typename Work> void inBands(unsigned int rows, unsigned int threads, const Work& work)
{
    onThreads(threads,
              [&](unsigned int t) { work(t, rows * t / threads, rows * (t + 1) / threads); });
}
