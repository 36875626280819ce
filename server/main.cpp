// brivane-sync: the group relay service of Family Sync.
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "Platform/foundation/Files.h"
#include "server/RelayOptions.h"
#include "server/RelayServer.h"

int main(int argc, char** argv) {
    // The store holds every group's password digest and changes: its files are the owner's alone.
    fnd::Files::makeNewFilesPrivate();
    std::string error;
    const auto options = relay::RelayOptions::parse(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        if (!error.empty()) std::cerr << "brivane-sync: " << error << "\n";
        std::cerr << relay::RelayOptions::usage();
        return error.empty() ? 0 : 2;
    }

    // The service's thread inherits the blocked signals; this thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        relay::RelayServer server(*options);
        server.start();
        std::cout << "brivane-sync listening on " << server.baseUrl() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "brivane-sync: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
