/*
 * Runs the brivane-sync program as a child process, with its standard output on a pipe and its
 * errors in a temporary file. The constructor starts it, waitUntilListening() reads the pipe until
 * the address appears, and stop() or wait() collects the exit status. A positive pid_ means that
 * the child has yet to be collected.
 */
#include "server/RelayProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "Platform/foundation/Files.h"

namespace relaytest {

RelayProcess::RelayProcess(const std::vector<std::string>& args, unsigned descriptorLimit) {
    // Process id and object address together keep the files of relays running side by side apart.
    errorFile_ =
        (std::filesystem::temp_directory_path() / ("brivane-sync-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".err"))
            .string();
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> all{BRIVANE_SYNC_EXE};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, which must not change from here until exec.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Between fork and exec the child only makes calls that are safe in a copy of a threaded process.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        const int errors = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) ::_exit(126);
        // Sets the soft and the hard limit alike; 0 keeps the inherited ones.
        const rlimit limit{descriptorLimit, descriptorLimit};
        if (descriptorLimit > 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        ::execve(BRIVANE_SYNC_EXE, argv.data(), environ);
        ::_exit(127);
    }
    ::close(out[1]);
    stdout_ = out[0];
    if (pid_ < 0) throw std::runtime_error("cannot start brivane-sync");
}

RelayProcess::~RelayProcess() {
    if (pid_ > 0) stop();
    if (stdout_ >= 0) ::close(stdout_);
    std::filesystem::remove(errorFile_);
}

std::string RelayProcess::waitUntilListening() {
    std::string text;
    const std::string marker = "listening on ";
    // A relay that neither listens nor ends within the bound hangs; a busy machine starts it late.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartBoundSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{stdout_, POLLIN, 0};
        // Waiting 100 ms at a time lets the loop check its deadline while the relay is silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
        // The parent closed its own write end, so the stream ends here once the child is gone.
        if (n <= 0) return "";
        text.append(buffer, static_cast<std::size_t>(n));
        // The line may arrive in pieces, so the search covers all text so far and waits for the
        // newline; a half-read address is never returned.
        const auto at = text.find(marker);
        const auto end = text.find('\n', at);
        if (at != std::string::npos && end != std::string::npos)
            return text.substr(at + marker.size(), end - at - marker.size());
    }
    return "";
}

int RelayProcess::stop() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return wait();
}

int RelayProcess::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Forgetting the id keeps a later stop() from signalling an unrelated process that was given
    // the same number.
    pid_ = -1;
    // Death by a signal is told apart as shells do it: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string RelayProcess::errors() const { return fnd::Files::read(errorFile_).value_or(""); }

}  // namespace relaytest
