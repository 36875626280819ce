#pragma once
// The one clock of the process. Timers, the run loop and SQLite's 'now' all read it; tests set it.

namespace fnd {

class Clock {
public:
    // Seconds since 1970-01-01 00:00:00 UTC.
    static double now();
    // Switches to a manual clock standing at the given time; it moves only through advance().
    static void setManual(double secondsSince1970);
    static void advance(double seconds);
    // The system clock, set to read the given time now and running on from there (a whole program
    // under test lives on a chosen day while its timers keep real time). Set again to jump.
    static void setRunningFrom(double secondsSince1970);
    // The system clock as it is.
    static void useSystem();
    static bool isManual();
};

}  // namespace fnd
