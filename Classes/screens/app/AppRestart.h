#pragma once
// A restart the app asks for (the restart prompt) runs the program again in the same process, with
// the same arguments, and hands the new run the screen's port and token: the open tab reconnects
// by itself. A run started by a person makes a new address. The hand-over travels in the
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
    // Runs this program again with `argv`, handing it `address`. Answers only when that failed.
    static void runAgain(char** argv, const Address& address);
};
