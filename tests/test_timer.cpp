// Timer: readings while running and after a stop, and the unit factors.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Timer.h"

namespace {
void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

TEST(Timer, NewTimerIsRunningFromConstruction)
{
    Timer timer;
    const double first = timer.getElapsedTime();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.05);
    sleepMs(30);
    // a running timer reads the clock on every call
    EXPECT_GE(timer.getElapsedTimeInMilliSec(), 30.0);
}

TEST(Timer, StoppedTimerKeepsItsInterval)
{
    Timer timer;
    sleepMs(50);
    timer.stop(); // without start: measured from the construction
    const double ns = timer.getElapsedTimeInNanoSec();
    EXPECT_GE(ns, 50e6);
    EXPECT_LT(ns, 5e9);
    sleepMs(20);
    EXPECT_EQ(timer.getElapsedTimeInNanoSec(), ns);
    // every unit is the same interval times its factor
    EXPECT_DOUBLE_EQ(timer.getElapsedTimeInMicroSec(), ns * 0.001);
    EXPECT_DOUBLE_EQ(timer.getElapsedTimeInMilliSec(), ns * 1e-6);
    EXPECT_DOUBLE_EQ(timer.getElapsedTimeInSec(), ns * 1e-9);
    EXPECT_DOUBLE_EQ(timer.getElapsedTime(), ns * 1e-9);
}

TEST(Timer, StartRestartsTheIntervalAndResumesRunning)
{
    Timer timer;
    sleepMs(60);
    timer.stop();
    timer.start();
    EXPECT_LT(timer.getElapsedTimeInMilliSec(), 50.0);
    sleepMs(20);
    EXPECT_GE(timer.getElapsedTimeInMilliSec(), 20.0);

    // stop on a stopped timer moves its end to now
    timer.stop();
    const double first = timer.getElapsedTimeInMilliSec();
    sleepMs(20);
    timer.stop();
    EXPECT_GE(timer.getElapsedTimeInMilliSec(), first + 20.0);
}
