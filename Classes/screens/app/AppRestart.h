#pragma once
// A restart the app asks for (the restart prompt) runs the program again in the same process, with
// the same arguments, and hands the new run the screen's port and token: the open tab reconnects
// by itself. A run started by a person makes a new address. A test's clock keeps its time: the run
// hands over the time its clock reads, and the new run's clock runs on from there (the program's
// arguments would start it again where the test first set it). The hand-over travels in the
// environment, which only the owner can read, and the new run takes it out at once.
#include <optional>
#include <string>

class AppRestart {
public:
    struct Address {
        unsigned short port = 0;
        std::string token;
    };

    // The address the run before handed over, when this run is its restart.
    static std::optional<Address> takeHandedAddress();
    // The time a test's clock read when the run before handed it over (seconds since 1970).
    static std::optional<double> takeHandedClock();
    // Runs this program again with `argv`, handing it `address` and, when it has one, the time of a
    // test's clock. Answers only when that failed.
    static void runAgain(char** argv, const Address& address, std::optional<double> testClock);
};
