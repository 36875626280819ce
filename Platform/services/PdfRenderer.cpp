/*
 * Turns an HTML string into a PDF on disk. The page rule is put into the document, the document
 * goes into a folder of its own, the shared browser prints it from a file URL, and the bytes are
 * stored at the output path. Every failing step returns with its own message, so the output path
 * is touched only after the checks before it have passed.
 */
#include "Platform/services/PdfRenderer.h"

#include <stdlib.h>

#include <chrono>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/services/PdfBrowser.h"

namespace svc {
namespace {

// A folder of its own for one rendering's document, removed when the rendering is over.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = fnd::Files::join(fnd::Files::tempDir(), "pdf-XXXXXX");
        // mkdtemp fills in the pattern's X's in place. On failure path_ stays empty, which
        // render() tests for and the destructor skips.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~WorkFolder() {
        if (!path_.empty()) fnd::Files::remove(path_);
    }
    // A copy's destructor would remove the folder while the other object still uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return fnd::Files::join(path_, name); }

private:
    std::string path_;
};

std::string points(double value) { return fnd::format("%.2fpt", value); }

}  // namespace

std::string PdfRenderer::withPageRule(const std::string& html, const PdfPage& page) {
    // CSS takes margins as top, right, bottom, left, which is not the field order of PdfPage.
    const std::string rule = "<style>@page { size: " + points(page.width) + " " + points(page.height) +
                             "; margin: " + points(page.marginTop) + " " + points(page.marginRight) + " " +
                             points(page.marginBottom) + " " + points(page.marginLeft) + "; }</style>";
    const auto head = html.find("<head>");
    if (head == std::string::npos) return rule + html;
    std::string out = html;
    // 6 is the length of "<head>". Standing first, the rule yields to equally specific @page rules
    // further down in the document.
    out.insert(head + 6, rule);
    return out;
}

void PdfRenderer::endBrowser() { PdfBrowser::shared().end(); }

PdfResult PdfRenderer::render(const std::string& html, const std::string& outputPath, const PdfPage& page) {
    WorkFolder work;
    if (work.path().empty()) return {false, "no working folder for the PDF renderer"};
    const std::string document = work.file("report.html");
    if (!fnd::Files::writeAtomically(document, withPageRule(html, page)))
        return {false, "the report could not be written for the PDF renderer"};

    const std::string program = fnd::Config::get("PDF_RENDERER", "chromium");
    double timeout = fnd::numberFromText(fnd::Config::get("PDF_RENDER_TIMEOUT", "600"));
    if (timeout <= 0) timeout = 600;
    // The clock starts before print() takes the browser's lock, so waiting behind another print
    // uses up this rendering's time.
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
    const PdfBrowser::Print print = PdfBrowser::shared().print(program, "file://" + document, page, deadline);
    if (!print.started)
        return {false, fnd::format("the PDF renderer %@ could not be started: %@", program, print.error)};
    if (print.cancelled) return {false, "the PDF rendering was cancelled"};
    if (print.timedOut)
        return {false, fnd::format("the PDF renderer took longer than %d seconds", static_cast<int>(timeout))};
    // A conversation that broke off leaves pdf empty, so it ends here too, with the browser's
    // reason.
    if (print.pdf.rfind("%PDF-", 0) != 0)
        return {false, fnd::format("the PDF renderer %@ made no PDF: %@", program, print.error)};
    if (!fnd::Files::writeAtomically(outputPath, print.pdf)) return {false, "the PDF could not be stored"};
    return {true, {}};
}

}  // namespace svc
