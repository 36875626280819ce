/*
 * Runs the app as a child process and talks to it in lines over two pipes. start() spawns it and
 * reads its output until it says it is running; command() then writes one JSON line and reads
 * until the matching reply; stop() and kill() signal it, wait for its exit and close the pipes.
 * pid_ tells whether a process is there, while pending_ and unanswered_ belong to one run and are
 * reset by the next start. Nothing here is locked, so one thread at a time may use a device.
 */
#include "family/DeviceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/foundation/Files.h"

extern char** environ;

namespace family {

DeviceProcess::DeviceProcess(std::string name, std::string documents, std::map<std::string, std::string> settings)
    : name_(std::move(name)), documents_(std::move(documents)), settings_(std::move(settings)) {}

DeviceProcess::~DeviceProcess() { stop(); }

// To be called only while no process runs, since pid_ and both pipe ends are overwritten.
void DeviceProcess::start() {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child drops the test's ends of the pipes. If it kept in[1], it would itself hold its
    // standard input open and never read an end of file there.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string errors = documents_ + ".log";
    // Opened for appending, so log() returns what all runs of this device wrote, across restarts.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);

    // Its temporary files stay beside its Documents, in the test's folder, even when it is killed.
    const std::string temporary = documents_ + ".tmp";
    fnd::Files::createDirectory(temporary);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        // Variables of the test's own environment that start with BRIVANE_ are left out, as is
        // TMPDIR, so that the values added below are the only ones.
        if (variable.rfind("BRIVANE_", 0) != 0 && variable.rfind("TMPDIR=", 0) != 0) env.push_back(variable);
    }
    env.push_back("TMPDIR=" + temporary);
    env.push_back("BRIVANE_CONFIG=" + documents_ + ".conf");  // none: only the settings given here
    for (const auto& [key, value] : settings_) env.push_back("BRIVANE_" + key + "=" + value);
    // These pointers lead into the strings of env, which must not change from here until the
    // spawn. The closing null marks the end of the list.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // BRIVANE_FAMILY_APP runs another build of the app in the family (an earlier one, to compare with).
    const char* other = std::getenv("BRIVANE_FAMILY_APP");
    const std::string program = other && *other ? other : BRIVANE_APP_EXE;
    std::vector<std::string> args{program, "--documents", documents_, "--driver"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The test's copies of the child's ends are closed by now, so reading out_ can report the end
    // of the output once the child is gone instead of waiting out the time limit.
    in_ = in[1];
    out_ = out[0];
    pending_.clear();
    unanswered_ = 0;
    if (rc != 0) throw std::runtime_error("cannot start brivane");
    // The program says where its screen is once it runs.
    for (std::string line = readLine(kPatience); line.find("is running") == std::string::npos;
         line = readLine(kPatience))
        if (line.empty()) throw std::runtime_error(name_ + " did not start: " + log());
}

void DeviceProcess::stop() { end(SIGTERM); }

void DeviceProcess::kill() { end(SIGKILL); }

// Does nothing without a process, so the destructor may follow stop() or kill(). waitpid has no
// time limit; once it returns, the process has ended and its files can be read or the device
// started again.
void DeviceProcess::end(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ::close(in_);
    ::close(out_);
    in_ = out_ = -1;
}

// Returns the next line without its newline. What arrives after it stays in pending_: "a\nb" gives
// "a" and keeps "b". An empty answer means the time ran out or the output ended, but also an empty
// line.
std::string DeviceProcess::readLine(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        const auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        // Worked out anew on each round, so output that trickles in without a newline does not
        // extend the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return "";
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return "";
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return "";
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

fnd::Value DeviceProcess::command(const fnd::Value& command, double seconds) {
    const std::string line = command.toJson() + "\n";
    // Writing to a process that has ended raises SIGPIPE; the caller has to ignore that signal, as
    // FamilySyncTest does in SetUp, to get the null answer here.
    if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    // The driver answers its commands one by one, in order: the replies still owed to commands
    // given up on come first.
    ++unanswered_;
    const std::string marker = "driver: ";
    for (std::string reply = readLine(seconds); !reply.empty(); reply = readLine(seconds)) {
        if (reply.rfind(marker, 0) != 0) continue;
        // After one command given up on, the next raises the count to 2: the first reply lowers it
        // to 1 and is dropped, the second lowers it to 0 and is returned.
        if (--unanswered_ > 0) continue;
        return fnd::Value::fromJson(reply.substr(marker.size())).value_or(fnd::Value());
    }
    return {};
}

std::string DeviceProcess::log() const { return fnd::Files::read(documents_ + ".log").value_or(""); }

bool DeviceProcess::startSettled() {
    start();
    return waitFor([&] { return command(fnd::ValueDict{{"do", "status"}})["ledgerReady"] == fnd::Value(true); });
}

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

}  // namespace family
