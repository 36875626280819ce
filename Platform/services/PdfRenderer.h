#pragma once
// HTML to PDF through headless Chromium's print to PDF, with the page size and margins given (they
// go into the document as an @page rule, which the print honours along with the document's own
// print rules). Runs on the calling thread, a worker's. The browser is started on the first
// rendering and kept for the app's run (PdfBrowser); it is ended when a rendering takes longer than
// the time-out or its queued operation is cancelled, and by endBrowser() when the app ends. The
// output file is replaced only by a complete PDF; on any failure it is left as it was and the answer
// says why.
//
//   PDF_RENDERER          the Chromium program (default "chromium", looked up on the PATH)
//   PDF_RENDER_TIMEOUT    seconds one rendering may take (default 600: a year of a large ledger takes
//                         minutes on a slow or busy machine)
#include <string>

namespace svc {

struct PdfPage {
    double width = 612;  // points
    double height = 792;
    double marginTop = 36, marginLeft = 36, marginBottom = 36, marginRight = 36;
};

struct PdfResult {
    bool ok = false;
    std::string error;  // what went wrong, for the log and the person; empty on success
};

class PdfRenderer {
public:
    static PdfResult render(const std::string& html, const std::string& outputPath, const PdfPage& page = {});
    // Ends the kept browser, when one runs (the app's end).
    static void endBrowser();
    // The document with the page rule placed at the start of its head (or in front of it).
    static std::string withPageRule(const std::string& html, const PdfPage& page);
};

}  // namespace svc
