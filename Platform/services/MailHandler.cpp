#include "Platform/services/MailHandler.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "Platform/foundation/Log.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/services/MailMessage.h"

extern char** environ;

namespace svc {
namespace {

constexpr std::string_view kScheme = "mailto:";

std::mutex& launcherMutex() {
    static std::mutex m;
    return m;
}

MailHandler::Launcher& launcher() {
    static MailHandler::Launcher l;
    return l;
}

bool spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The program gets the standard streams alone. A mail program or browser may stay open for
    // long, and a copy of a page's connection would hold it open after the app closed it: the
    // page's next request would wait there for ever.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        fnd::logf("The mail handler could not be started: %s", std::strerror(rc));
        return false;
    }
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();  // the opener's exit is not awaited
    return true;
}

}  // namespace

std::string MailHandler::mailtoUrl(const std::string& address, const std::string& subject, const std::string& body) {
    return std::string(kScheme) + fnd::URLLoader::percentEncoded(address, "@") +
           "?subject=" + fnd::URLLoader::percentEncoded(subject, "") +
           "&body=" + fnd::URLLoader::percentEncoded(MailMessage::crlfLineEnds(body), "");
}

bool MailHandler::open(const std::string& url) {
    if (url.rfind(kScheme, 0) != 0) {
        fnd::Log::write("The mail handler opens mailto: links only");
        return false;
    }
    return launchProgram({"xdg-open", url});
}

bool MailHandler::launchProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    Launcher launch;
    {
        std::lock_guard lock(launcherMutex());
        launch = launcher();
    }
    return launch ? launch(argv) : spawn(argv);
}

void MailHandler::setLauncher(Launcher l) {
    std::lock_guard lock(launcherMutex());
    launcher() = std::move(l);
}

}  // namespace svc
