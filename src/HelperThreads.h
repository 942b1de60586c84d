// A few threads kept waiting for work, for pieces of work too short to pay for starting threads
// (a thread takes from 15 µs to a few ms to start on a busy core): a call shares its work with
// the helpers that are free, works on it itself meanwhile, and returns once every helper that
// took part is done.
#pragma once

#include <condition_variable>
#include <mutex>

class HelperThreads
{
public:
    // At most `count` helpers, started by start() or the first share.
    explicit HelperThreads(unsigned int count) : wanted(count) {}
    // The helpers are detached and wait for work until the process ends: an object that owns
    // them must not be destroyed (see helpers() in HelperThreads.cpp).
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Runs work() on this thread and on each helper that is free, and returns once every run
    // has returned: work must take its shares from a counter of its own and return when none is
    // left, since any number of runs, one or more, may take part; it must not throw. While
    // another thread's work is being shared, or from within shared work, this thread runs its
    // work alone.
    template <typename Work> void share(Work& work)
    {
        shareTask(Task{[](void* context) { (*static_cast<Work*>(context))(); }, &work});
    }

    // Starts the helpers unless they are: for a caller that will share work soon, so that they
    // are running by then (a new thread may wait some ms for a core).
    void start();

private:
    struct Task
    {
        void (*run)(void* context);
        void* context;
    };
    void shareTask(Task task);
    void startHelpers(); // with the mutex held
    void serve();

    const unsigned int wanted;
    bool started = false;
    std::mutex mutex;
    std::condition_variable wake, finished;
    const Task* task = nullptr;        // the work being shared, if any
    unsigned long long generation = 0; // counts the works shared, so each is joined once
    unsigned int running = 0;          // helpers in the work now
};

// The cores this process may run on.
unsigned int usableCores();

// The process's helpers, one fewer than the usable cores and at most three, started when first
// needed; never destroyed, so that a helper never waits on a destroyed object at exit.
HelperThreads& helpers();

// Shares work as HelperThreads::share does with the process's helpers; in the page, which is
// built without threads, runs it here.
template <typename Work> void shareWork(Work& work)
{
#ifdef __EMSCRIPTEN__
    work();
#else
    helpers().share(work);
#endif
}

// Starts the process's helpers ahead of a shareWork; in the page, does nothing.
inline void startHelpers()
{
#ifndef __EMSCRIPTEN__
    helpers().start();
#endif
}
