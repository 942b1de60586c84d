#include "HelperThreads.h"

#include <algorithm>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// Four threads in all: preparing fresh pages, the work they are mostly for, gains nothing from
// more on the machines measured (the kernel takes a lock for its page lists).
constexpr unsigned int MOST_HELPERS = 3;

// Whether this thread is running shared work: work it shares in turn runs here alone, since
// the helpers that could take it may be waiting for this very thread.
thread_local bool inSharedWork = false;

void runShared(void (*run)(void*), void* context)
{
    inSharedWork = true;
    run(context);
    inSharedWork = false;
}

} // namespace

unsigned int usableCores()
{
#if defined(__linux__)
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return (unsigned int)std::max(1, CPU_COUNT(&cores));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void HelperThreads::shareTask(Task shared)
{
    if (inSharedWork) {
        shared.run(shared.context);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (task) { // another thread's work is under way
        lock.unlock();
        shared.run(shared.context);
        return;
    }
    if (!started)
        startHelpers();
    task = &shared;
    ++generation;
    wake.notify_all();
    lock.unlock();
    runShared(shared.run, shared.context);
    lock.lock();
    task = nullptr; // a helper that wakes from now on finds nothing to join
    finished.wait(lock, [this] { return running == 0; });
}

void HelperThreads::start()
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (!started)
        startHelpers();
}

void HelperThreads::startHelpers()
{
    started = true;
    for (unsigned int k = 0; k < wanted; ++k) {
        try {
            std::thread(&HelperThreads::serve, this).detach();
        } catch (const std::system_error&) {
            return; // fewer helpers: the callers do the rest
        }
    }
}

void HelperThreads::serve()
{
    std::unique_lock<std::mutex> lock(mutex);
    unsigned long long joined = 0;
    for (;;) {
        wake.wait(lock, [&] { return task && generation != joined; });
        joined = generation;
        const Task current = *task;
        ++running;
        lock.unlock();
        runShared(current.run, current.context);
        lock.lock();
        if (--running == 0)
            finished.notify_all();
    }
}

HelperThreads& helpers()
{
    static HelperThreads* const process =
        new HelperThreads(std::min(MOST_HELPERS, usableCores() - 1));
    return *process;
}
