#pragma once
// The group relay (brivane-sync) served by this process's other threads, on a fresh data folder
// and a free loopback port, removed at the end. Link the benchmark with bv_relay.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/RelayServer.h"

struct BenchRelay {
    BenchRelay() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brivane-bench-relay-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        relay::RelayOptions options;
        options.port = 0;
        options.dataDir = folder;
        server = std::make_unique<relay::RelayServer>(options);
        server->start();
    }
    ~BenchRelay() {
        server.reset();
        std::filesystem::remove_all(folder);
    }
    BenchRelay(const BenchRelay&) = delete;
    BenchRelay& operator=(const BenchRelay&) = delete;

    std::string folder;
    std::unique_ptr<relay::RelayServer> server;
};
