/*
 * Starts a program in a child process with its standard output and error on two pipes, and fetches
 * pages from it over loopback HTTP. The pipes are read only inside pump(), which the waiting
 * methods call in a loop, so the collected text grows only while a test waits. Each wait searches
 * or polls first, then pumps in short slices until its time is up. Once the child is reaped, its
 * status is kept and answers later calls.
 */
#include "app/AppProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

namespace apptest {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void execChild(const std::vector<char*>& argv, int out, int err, const AppProcess::Options& options) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    char go;
    if (options.startSignal >= 0 && ::read(options.startSignal, &go, 1) != 1) ::_exit(125);
    // Groups and group id go first: after setuid the process no longer has the right to change
    // them.
    if (options.user && (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0))
        ::_exit(AppProcess::kCannotSwitchUser);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

AppProcess::AppProcess(const std::vector<std::string>& arguments, Options options) {
    std::vector<std::string> args{options.program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into args, which must stay unchanged until the child has called execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    // Close-on-exec drops the pipe ends at exec, while the copies dup2 puts on descriptors 1 and 2
    // stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    // Only the parent gets past this line; it must close its write ends, or pump() would never see
    // the end of a stream.
    if (pid_ == 0) execChild(argv, out[1], err[1], options);
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

AppProcess::~AppProcess() {
    if (!stop(10)) {
        ::kill(pid_, SIGKILL);
        waitForExit(10);
    }
    closeFd(outFd_);
    closeFd(errFd_);
}

bool AppProcess::pump(double seconds) {
    // poll skips an entry whose descriptor is negative, so a stream that is already closed needs
    // no special case.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) return false;
    if (::poll(fds, 2, static_cast<int>(seconds * 1000)) <= 0) return true;
    for (auto [fd, text] : {std::pair{&outFd_, &out_}, std::pair{&errFd_, &err_}}) {
        const pollfd& p = fds[fd == &outFd_ ? 0 : 1];
        // A pipe whose writer has gone may report POLLHUP alone; the read then gives 0 and the
        // descriptor is closed.
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t n = ::read(*fd, buffer, sizeof buffer);
        if (n > 0)
            text->append(buffer, static_cast<std::size_t>(n));
        else
            closeFd(*fd);
    }
    return true;
}

std::optional<std::string> AppProcess::waitForAddress(double seconds) {
    static const std::regex address(R"((http://127\.0\.0\.1:\d+/\S*)\s)");
    const auto start = Clock::now();
    std::smatch match;
    while (!std::regex_search(out_, match, address)) {
        if (secondsSince(start) > seconds || !pump(0.1)) return std::nullopt;
    }
    return match[1].str();
}

bool AppProcess::waitForError(const std::string& text, double seconds) {
    const auto start = Clock::now();
    while (err_.find(text) == std::string::npos)
        if (secondsSince(start) > seconds || !pump(0.1)) return err_.find(text) != std::string::npos;
    return true;
}

std::optional<int> AppProcess::waitForExit(double seconds) {
    if (status_ || pid_ <= 0) return status_;
    const auto start = Clock::now();
    // The body runs before the time is checked, so a wait of 0 seconds still looks once.
    do {
        pump(0.05);
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            // The pipes may still hold output after the child has ended; it is drained before the
            // status is answered.
            while (pump(0.05)) {
            }
            // An exit with 2 gives 2; an end by SIGTERM (15) gives 143.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status_;
        }
    } while (secondsSince(start) < seconds);
    return std::nullopt;
}

std::optional<int> AppProcess::stop(double seconds) {
    if (!status_ && pid_ > 0) ::kill(pid_, SIGTERM);
    return waitForExit(seconds);
}

std::string httpGet(const std::string& address, const std::string& path) {
    static const std::regex parts(R"(http://127\.0\.0\.1:(\d+)(/.*))");
    std::smatch match;
    if (!std::regex_match(address, match, parts)) return {};
    const int port = std::stoi(match[1].str());
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string request = "GET " + match[2].str() + path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    const auto body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

}  // namespace apptest
