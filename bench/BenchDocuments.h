#pragma once
// A benchmark's device: TZ UTC, the manual clock at 2026-12-13 12:00, the main run loop on this
// thread, a Documents folder of its own with a fresh ledger open in it, removed at the end.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Classes/ledger/core/LedgerWiring.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"

struct BenchDocuments {
    std::string base;

    BenchDocuments() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        std::tm noon{};
        noon.tm_year = 2026 - 1900;
        noon.tm_mon = 11;
        noon.tm_mday = 13;
        noon.tm_hour = 12;
        fnd::Clock::setManual(static_cast<double>(std::mktime(&noon)));
        fnd::RunLoop::main().adoptCurrentThread();
        base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/brivane-bench-" +
               std::to_string(::getpid());
        fnd::Files::setTempDir(base + "/tmp");
        fnd::Files::setDocumentsDir(base + "/Documents");
        LedgerWiring::connect();
        Utilities::initializeDb();
    }
    ~BenchDocuments() { fnd::Files::remove(base); }
    BenchDocuments(const BenchDocuments&) = delete;
    BenchDocuments& operator=(const BenchDocuments&) = delete;
};
