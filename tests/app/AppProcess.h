#pragma once
// A `brivane` program started by a test: its standard output and error are collected, its address
// is read from the line it prints, and it is stopped (or killed) when the object goes.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace apptest {

class AppProcess {
public:
    struct Options {
        // Waits to exec until it reads one byte from this descriptor: several programs then start
        // at one moment when the test writes one byte for each.
        int startSignal = -1;
        // Runs as this user and group instead of the test's own (the test must be root).
        std::optional<uid_t> user;
        // Another copy of the program to run (with its Resources beside it); the build's by default.
        std::string program = BRIVANE_APP_PROGRAM;
    };

    // The exit status of a child that could not become Options::user.
    static constexpr int kCannotSwitchUser = 126;

    explicit AppProcess(const std::vector<std::string>& arguments, Options options);
    explicit AppProcess(const std::vector<std::string>& arguments) : AppProcess(arguments, Options{}) {}
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Reads the output until the program prints its address, ends, or `seconds` pass.
    std::optional<std::string> waitForAddress(double seconds = 20);
    // Reads the error output until it holds `text`, the program ends, or `seconds` pass.
    bool waitForError(const std::string& text, double seconds = 20);
    // Waits for the end; the exit status, or nullopt when it still runs after `seconds`.
    std::optional<int> waitForExit(double seconds = 20);
    // Asks it to stop (SIGTERM) and answers its exit status.
    std::optional<int> stop(double seconds = 20);

    const std::string& output() const { return out_; }
    const std::string& errors() const { return err_; }

private:
    // Appends what the program wrote within `seconds`; false once both streams are closed.
    bool pump(double seconds);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    std::optional<int> status_;
};

// The body of GET `path` below the app's address (http://127.0.0.1:PORT/TOKEN/), "" on failure.
std::string httpGet(const std::string& address, const std::string& path);

}  // namespace apptest
