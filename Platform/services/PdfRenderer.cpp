#include "Platform/services/PdfRenderer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/SerialQueue.h"

extern char** environ;

namespace svc {
namespace {

// A folder of its own for one rendering: the document, Chromium's profile and its output. Removed
// when the rendering is over.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = fnd::Files::join(fnd::Files::tempDir(), "pdf-XXXXXX");
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~WorkFolder() {
        if (!path_.empty()) fnd::Files::remove(path_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return fnd::Files::join(path_, name); }

private:
    std::string path_;
};

// The child's exit: its status, or whether it ran past the deadline (or its queued operation was
// cancelled) and was ended.
struct Run {
    bool started = false;
    bool timedOut = false;
    bool cancelled = false;
    int status = 0;
    std::string startError;
};

Run runWithDeadline(const std::vector<std::string>& argv, double seconds) {
    Run run;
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
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &files, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        run.startError = std::strerror(rc);
        return run;
    }
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const pid_t done = ::waitpid(pid, &run.status, WNOHANG);
        if (done == pid) return run;
        run.cancelled = fnd::SerialQueue::isCurrentOperationCancelled();
        run.timedOut = !run.cancelled && std::chrono::steady_clock::now() >= deadline;
        if (run.timedOut || run.cancelled) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &run.status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string points(double value) { return fnd::format("%.2fpt", value); }

}  // namespace

std::string PdfRenderer::withPageRule(const std::string& html, const PdfPage& page) {
    const std::string rule = "<style>@page { size: " + points(page.width) + " " + points(page.height) +
                             "; margin: " + points(page.marginTop) + " " + points(page.marginRight) + " " +
                             points(page.marginBottom) + " " + points(page.marginLeft) + "; }</style>";
    const auto head = html.find("<head>");
    if (head == std::string::npos) return rule + html;
    std::string out = html;
    out.insert(head + 6, rule);
    return out;
}

PdfResult PdfRenderer::render(const std::string& html, const std::string& outputPath, const PdfPage& page) {
    WorkFolder work;
    if (work.path().empty()) return {false, "no working folder for the PDF renderer"};
    const std::string document = work.file("report.html");
    const std::string output = work.file("report.pdf");
    if (!fnd::Files::writeAtomically(document, withPageRule(html, page)))
        return {false, "the report could not be written for the PDF renderer"};

    const std::string program = fnd::Config::get("PDF_RENDERER", "chromium");
    double timeout = fnd::numberFromText(fnd::Config::get("PDF_RENDER_TIMEOUT", "600"));
    if (timeout <= 0) timeout = 600;
    // Without --disable-pdf-tagging the browser builds the document's accessibility tree and writes it
    // into the PDF as its structure: for a long report's tables that takes most of the time, and the
    // PDF is forty times the size.
    const Run run = runWithDeadline(
        {program, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-pdf-header-footer",
         "--disable-pdf-tagging", "--disable-extensions", "--disable-background-networking",
         "--user-data-dir=" + work.file("profile"), "--print-to-pdf=" + output, "file://" + document},
        timeout);
    if (!run.started)
        return {false, fnd::format("the PDF renderer %@ could not be started: %@", program, run.startError)};
    if (run.cancelled) return {false, "the PDF rendering was cancelled"};
    if (run.timedOut)
        return {false, fnd::format("the PDF renderer took longer than %d seconds", static_cast<int>(timeout))};
    const auto pdf = fnd::Files::read(output);
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || !pdf || pdf->rfind("%PDF-", 0) != 0)
        return {false, fnd::format("the PDF renderer %@ made no PDF (exit status %d)", program,
                                   WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1)};
    if (!fnd::Files::writeAtomically(outputPath, *pdf)) return {false, "the PDF could not be stored"};
    return {true, {}};
}

}  // namespace svc
