// A wall-clock stopwatch: the time from the last start to the stop, or to now while running,
// in nanoseconds, microseconds, milliseconds or seconds.
#pragma once

#include <cstdint>

class Timer
{
public:
    Timer(); // already running
    ~Timer() = default;

    void start();
    void stop();

    // While running, every reading also moves the end time to now, hence not const.
    double getElapsedTime(); // seconds
    double getElapsedTimeInSec();
    double getElapsedTimeInMilliSec();
    double getElapsedTimeInMicroSec();
    double getElapsedTimeInNanoSec();

private:
    int64_t startTime; // system-clock ticks (nanoseconds) since its epoch
    int64_t endTime;
    int stopped;
};
