#pragma once
// The headless Chromium that prints the app's PDF reports, kept for the app's run: started on the
// first print, spoken to over the DevTools pipe (its descriptors 3 and 4, one JSON message per NUL),
// one print at a time. A print that runs past its deadline, or whose queued operation is cancelled,
// ends the browser; so does a browser that stops answering or breaks the protocol, and the next
// print starts a new one. end() ends it with the app; should the app die first, the browser reads
// the end of its pipe and ends itself.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace svc {

struct PdfPage;

class PdfBrowser {
public:
    struct Print {
        bool started = false;    // the browser runs (or ran) for this print
        bool timedOut = false;   // past the deadline: the browser was ended
        bool cancelled = false;  // the queued operation was cancelled: the browser was ended
        std::string error;       // why no PDF came, when none did
        std::string pdf;         // the document's bytes
    };

    // The one browser of the process.
    static PdfBrowser& shared();

    // Prints the document at `fileUrl` with the page's size and margins (its own @page rule may say
    // the same) with the Chromium `program`, by `deadline`.
    Print print(const std::string& program, const std::string& fileUrl, const PdfPage& page,
                std::chrono::steady_clock::time_point deadline);
    // Ends the browser, when one runs, and waits for it.
    void end();
    // The browser's process id, 0 when none runs.
    int processId();

    ~PdfBrowser();

private:
    PdfBrowser() = default;
    struct Process;
    std::mutex mutex_;
    std::unique_ptr<Process> process_;
};

}  // namespace svc
