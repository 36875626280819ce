#include "Platform/services/PdfBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/services/PdfRenderer.h"

extern char** environ;

namespace svc {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The largest message the browser may send: a printed document comes whole, in Base64.
constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 30;

// A descriptor above the ones the browser's pipe takes (3 and 4), closed on exec.
int aboveThePipe(int fd) {
    if (fd > 4) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 5);
    ::close(fd);
    return moved;
}

// Removes the browser's profile and the folder of the socket it points to from there: the browser
// makes that folder in the temporary folder it was given, and leaves it behind when it is killed.
void removeProfile(const std::string& profile) {
    std::error_code noLink, noTemporary, notThere;
    const auto socket = std::filesystem::read_symlink(fnd::Files::join(profile, "SingletonSocket"), noLink);
    const auto temporary = std::filesystem::temp_directory_path(noTemporary);
    if (!noLink && !noTemporary && std::filesystem::equivalent(socket.parent_path().parent_path(), temporary, notThere))
        fnd::Files::remove(socket.parent_path().string());
    fnd::Files::remove(profile);
}

// How a conversation with the browser ended early.
enum class Stop { None, TimedOut, Cancelled, Broken };

}  // namespace

struct PdfBrowser::Process {
    pid_t pid = 0;
    int channel = -1;  // our end of the browser's descriptors 3 (it reads) and 4 (it writes)
    std::string profile;
    std::string pending;  // bytes read past the last whole message
    int lastId = 0;
    Stop stop = Stop::None;
    std::string why;  // what broke the conversation

    ~Process() {
        if (channel >= 0) ::close(channel);
        if (pid > 0) {
            ::kill(-pid, SIGKILL);  // the browser and its helpers: they share its process group
            ::waitpid(pid, nullptr, 0);
        }
        if (!profile.empty()) removeProfile(profile);
    }

    // Starts `program`; false, with `why` said, when it cannot start.
    bool start(const std::string& program) {
        std::string folder = fnd::Files::join(fnd::Files::tempDir(), "pdf-browser-XXXXXX");
        if (!::mkdtemp(folder.data())) return fail("no profile folder for the PDF renderer");
        profile = folder;
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return fail(std::strerror(errno));
        channel = pair[0];
        const int theirs = aboveThePipe(pair[1]);
        if (theirs < 0) return fail(std::strerror(errno));
        // Without --disable-pdf-tagging the browser writes the document's accessibility tree into
        // the PDF: for a long report's tables that takes most of the time, and the PDF is forty times
        // the size. The command line's --no-pdf-header-footer would make it print nothing asked over
        // the pipe: each print asks for no header and footer itself.
        const std::vector<std::string> argv = {program,
                                               "--headless",
                                               "--no-sandbox",
                                               "--disable-gpu",
                                               "--no-first-run",
                                               "--disable-pdf-tagging",
                                               "--disable-extensions",
                                               "--disable-background-networking",
                                               "--remote-debugging-pipe",
                                               "--user-data-dir=" + profile,
                                               "about:blank"};
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its helpers end with it
        posix_spawnattr_setpgroup(&attributes, 0);
        // The browser's own chatter (it finds no desktop bus here) stays out of the app's output.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&files, theirs, 3);
        posix_spawn_file_actions_adddup2(&files, theirs, 4);
        // Nothing else of the app's: a copy of a page's connection kept here would hold it open
        // after the app closed it, and the page's next request would wait there for ever.
        posix_spawn_file_actions_addclosefrom_np(&files, 5);
        const int rc = ::posix_spawnp(&pid, args[0], &files, &attributes, args.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        ::close(theirs);
        if (rc != 0) {
            pid = 0;
            return fail(std::strerror(rc));
        }
        return true;
    }

    // Whether the browser still runs; one that ended (killed, crashed) is reaped with its helpers.
    bool runs() {
        if (pid <= 0) return false;
        if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
        ::kill(-pid, SIGKILL);
        pid = 0;
        return false;
    }

    bool fail(const std::string& reason) {
        why = reason;
        return false;
    }

    bool broken(Stop how, const std::string& reason = {}) {
        stop = how;
        why = reason;
        return false;
    }

    // Waits until the channel has something to read, up to the deadline, minding cancellation.
    bool readable(Clock::time_point deadline) {
        for (;;) {
            if (fnd::SerialQueue::isCurrentOperationCancelled()) return broken(Stop::Cancelled);
            if (Clock::now() >= deadline) return broken(Stop::TimedOut);
            pollfd p{channel, POLLIN, 0};
            const int n = ::poll(&p, 1, 50);
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return broken(Stop::Broken, std::strerror(errno));
        }
    }

    bool send(const json& message) {
        const std::string text = message.dump() + '\0';
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::send(channel, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return broken(Stop::Broken, "it ended");
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::optional<json> nextMessage(Clock::time_point deadline) {
        for (;;) {
            if (const auto end = pending.find('\0'); end != std::string::npos) {
                json message =
                    json::parse(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
                pending.erase(0, end + 1);
                if (message.is_discarded() || !message.is_object()) {
                    broken(Stop::Broken, "it answered what is not JSON");
                    return std::nullopt;
                }
                return message;
            }
            if (pending.size() > kMaxMessageBytes) {
                broken(Stop::Broken, "its answer is too large");
                return std::nullopt;
            }
            if (!readable(deadline)) return std::nullopt;
            char buffer[65536];
            const ssize_t n = ::read(channel, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                broken(Stop::Broken, "it ended");
                return std::nullopt;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Sends a command and answers its result; events read meanwhile go to `onEvent`.
    template <typename OnEvent>
    std::optional<json> call(const std::string& method, json params, const std::string& sessionId,
                             Clock::time_point deadline, OnEvent&& onEvent) {
        json message = {{"id", ++lastId}, {"method", method}, {"params", std::move(params)}};
        if (!sessionId.empty()) message["sessionId"] = sessionId;
        if (!send(message)) return std::nullopt;
        for (;;) {
            auto answer = nextMessage(deadline);
            if (!answer) return std::nullopt;
            if (!answer->contains("id")) {
                onEvent(*answer);
                continue;
            }
            if ((*answer)["id"] != lastId) continue;
            if (answer->contains("error") || !(*answer)["result"].is_object()) {
                broken(Stop::Broken, method + " failed: " + answer->value("error", json::object()).dump());
                return std::nullopt;
            }
            return (*answer)["result"];
        }
    }

    std::optional<json> call(const std::string& method, json params, const std::string& sessionId,
                             Clock::time_point deadline) {
        return call(method, std::move(params), sessionId, deadline, [](const json&) {});
    }

    // Opens the document in a new tab, waits for it to load and prints it; the tab is closed again.
    std::optional<std::string> printed(const std::string& url, const PdfPage& page, Clock::time_point deadline) {
        const auto target = call("Target.createTarget", {{"url", "about:blank"}}, {}, deadline);
        if (!target || !(*target)["targetId"].is_string()) return std::nullopt;
        const std::string targetId = (*target)["targetId"];
        const auto attached = call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {}, deadline);
        if (!attached || !(*attached)["sessionId"].is_string()) return std::nullopt;
        const std::string session = (*attached)["sessionId"];
        if (!call("Page.enable", json::object(), session, deadline)) return std::nullopt;
        bool loaded = false;
        const auto onEvent = [&](const json& event) {
            if (event.value("sessionId", "") == session && event.value("method", "") == "Page.loadEventFired")
                loaded = true;
        };
        const auto navigated = call("Page.navigate", {{"url", url}}, session, deadline, onEvent);
        if (!navigated) return std::nullopt;
        if (navigated->contains("errorText")) {
            broken(Stop::Broken, "the document did not open: " + (*navigated)["errorText"].dump());
            return std::nullopt;
        }
        while (!loaded) {
            auto event = nextMessage(deadline);
            if (!event) return std::nullopt;
            onEvent(*event);
        }
        constexpr double kPointsPerInch = 72;
        const auto pdf = call("Page.printToPDF",
                              {{"paperWidth", page.width / kPointsPerInch},
                               {"paperHeight", page.height / kPointsPerInch},
                               {"marginTop", page.marginTop / kPointsPerInch},
                               {"marginBottom", page.marginBottom / kPointsPerInch},
                               {"marginLeft", page.marginLeft / kPointsPerInch},
                               {"marginRight", page.marginRight / kPointsPerInch},
                               {"preferCSSPageSize", true},
                               {"displayHeaderFooter", false},
                               {"printBackground", true},
                               {"generateTaggedPDF", false}},
                              session, deadline, onEvent);
        if (!pdf || !(*pdf)["data"].is_string()) return std::nullopt;
        auto bytes = fnd::Base64::decode((*pdf)["data"].get_ref<const std::string&>());
        if (!bytes) {
            broken(Stop::Broken, "its document is not Base64");
            return std::nullopt;
        }
        if (!call("Target.closeTarget", {{"targetId", targetId}}, {}, deadline)) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }
};

PdfBrowser& PdfBrowser::shared() {
    static PdfBrowser browser;
    return browser;
}

PdfBrowser::~PdfBrowser() = default;

PdfBrowser::Print PdfBrowser::print(const std::string& program, const std::string& fileUrl, const PdfPage& page,
                                    Clock::time_point deadline) {
    std::lock_guard lock(mutex_);
    Print result;
    if (process_ && !process_->runs()) process_.reset();
    // A kept browser that broke off (it ended since the last print) gets one fresh successor.
    for (bool kept = process_ != nullptr;; kept = false) {
        if (!process_) {
            auto started = std::make_unique<Process>();
            if (!started->start(program)) {
                result.error = started->why;
                return result;
            }
            process_ = std::move(started);
        }
        result.started = true;
        if (auto pdf = process_->printed(fileUrl, page, deadline)) {
            result.pdf = std::move(*pdf);
            return result;
        }
        const Stop stop = process_->stop;
        result.timedOut = stop == Stop::TimedOut;
        result.cancelled = stop == Stop::Cancelled;
        result.error = process_->why;
        process_.reset();  // in an unknown state: the next print starts a new browser
        if (!kept || stop != Stop::Broken) return result;
    }
}

void PdfBrowser::end() {
    std::lock_guard lock(mutex_);
    process_.reset();
}

int PdfBrowser::processId() {
    std::lock_guard lock(mutex_);
    return process_ ? process_->pid : 0;
}

}  // namespace svc
