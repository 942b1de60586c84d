// Wall-clock stopwatch on the system clock. Not steady: setting the clock back while it runs
// can give a negative reading.
#include "Timer.h"

#include <chrono>

namespace {

int64_t now()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

Timer::Timer() : startTime(now()), endTime(startTime), stopped(0) {}

void Timer::start()
{
    stopped = 0;
    startTime = now();
}

void Timer::stop()
{
    stopped = 1;
    endTime = now();
}

double Timer::getElapsedTimeInNanoSec()
{
    if (!stopped)
        endTime = now();
    return static_cast<double>(endTime - startTime);
}

double Timer::getElapsedTimeInMicroSec()
{
    return getElapsedTimeInNanoSec() * 0.001;
}

double Timer::getElapsedTimeInMilliSec()
{
    return getElapsedTimeInNanoSec() * 1e-6;
}

double Timer::getElapsedTimeInSec()
{
    return getElapsedTimeInNanoSec() * 1e-9;
}

double Timer::getElapsedTime()
{
    return getElapsedTimeInSec();
}
