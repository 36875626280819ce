#pragma once
// The brivane-sync program run as its own process, as an operator runs it.
#include <sys/types.h>

#include <string>
#include <vector>

namespace relaytest {

class RelayProcess {
public:
    // `descriptorLimit`: the most files it may hold open (its RLIMIT_NOFILE), 0 for the test's own.
    explicit RelayProcess(const std::vector<std::string>& args, unsigned descriptorLimit = 0);
    ~RelayProcess();  // stops it when still running
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    // The address from its "listening on" line; "" when it ended first (or said nothing within
    // kStartBoundSeconds, a bound for a hang).
    std::string waitUntilListening();
    static constexpr int kStartBoundSeconds = 300;
    // Sends SIGTERM and answers the exit status.
    int stop();
    // Waits for it to end by itself and answers the exit status.
    int wait();
    // All it wrote to standard error, once it has ended.
    std::string errors() const;

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string errorFile_;
};

}  // namespace relaytest
