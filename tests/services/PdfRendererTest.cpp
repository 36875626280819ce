// The HTML-to-PDF renderer: a page of the size and margins asked for, and a clear error, with the
// output left as it was, when the renderer is missing, makes no PDF or runs past its time-out; one
// browser kept for every rendering, started again after it was lost, and gone with the app.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/services/PdfBrowser.h"
#include "Platform/services/PdfRenderer.h"
#include "support/PageConnection.h"

namespace {

class PdfRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        output_ = fnd::Files::join(fnd::Files::tempDir(), "renderer-test.pdf");
        fnd::Files::remove(starts_);
    }
    void TearDown() override {
        svc::PdfRenderer::endBrowser();
        ::unsetenv("BRIVANE_PDF_RENDERER");
        ::unsetenv("BRIVANE_PDF_RENDER_TIMEOUT");
        fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
        fnd::Files::remove(output_);
    }
    static std::string script(const std::string& name, const std::string& body) {
        const std::string path = fnd::Files::join(fnd::Files::tempDir(), name);
        EXPECT_TRUE(fnd::Files::writeAtomically(path, "#!/bin/sh\n" + body + "\n"));
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // A renderer that notes the process id of each start in `starts_`, then is Chromium.
    void countedChromium() {
        ::setenv("BRIVANE_PDF_RENDERER",
                 script("counted-chromium.sh", "echo $$ >> '" + starts_ + "'\nexec chromium \"$@\"").c_str(), 1);
    }
    std::vector<int> starts() const {
        std::vector<int> pids;
        std::ifstream in(starts_);
        for (int pid = 0; in >> pid;) pids.push_back(pid);
        return pids;
    }
    // Whether the process runs: it exists and is no zombie.
    static bool runs(int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }
    static bool hasChromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }
    bool rendersTheReport() {
        const auto result = svc::PdfRenderer::render("<html><body>Brivane report</body></html>", output_);
        EXPECT_TRUE(result.ok) << result.error;
        return result.ok && fnd::Files::read(output_).value_or("").starts_with("%PDF-");
    }
    std::string output_;
    std::string starts_ = fnd::Files::join(fnd::Files::tempDir(), "renderer-starts.txt");
};

TEST_F(PdfRendererTest, ThePageRuleLeadsTheHead) {
    const svc::PdfPage page;
    EXPECT_EQ(svc::PdfRenderer::withPageRule("<html><head><title>t</title></head></html>", page),
              "<html><head><style>@page { size: 612.00pt 792.00pt; margin: 36.00pt 36.00pt 36.00pt 36.00pt; "
              "}</style><title>t</title></head></html>");
    EXPECT_TRUE(svc::PdfRenderer::withPageRule("<table></table>", page).starts_with("<style>@page"));
}

TEST_F(PdfRendererTest, AFailingRendererLeavesTheLastPdfAndSaysWhy) {
    struct Case {
        const char* name;
        std::string program;
        const char* timeout;
        const char* error;  // the start of the answer
    };
    const Case cases[] = {
        {"missing", "/nonexistent/chromium", "60", "the PDF renderer /nonexistent/chromium could not be started"},
        {"no PDF made", script("no-pdf.sh", "exit 0"), "60", "the PDF renderer"},
        {"failing", script("failing.sh", "exit 3"), "60", "the PDF renderer"},
        {"too slow", script("slow.sh", "sleep 30"), "1", "the PDF renderer took longer than 1 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fnd::Files::writeAtomically(output_, "%PDF-1.4 the last report"));
        ::setenv("BRIVANE_PDF_RENDERER", c.program.c_str(), 1);
        ::setenv("BRIVANE_PDF_RENDER_TIMEOUT", c.timeout, 1);
        const auto result = svc::PdfRenderer::render("<html><body>x</body></html>", output_);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.starts_with(c.error)) << result.error;
        EXPECT_EQ(fnd::Files::read(output_).value_or(""), "%PDF-1.4 the last report");
    }
}

TEST_F(PdfRendererTest, OneBrowserServesEveryRenderingAndAnotherStartsWhenItIsLost) {
    if (!hasChromium()) GTEST_SKIP() << "no chromium";
    countedChromium();
    ASSERT_TRUE(rendersTheReport());
    ASSERT_TRUE(rendersTheReport());
    ASSERT_EQ(starts().size(), 1u) << "the second rendering used the browser of the first";
    const int kept = svc::PdfBrowser::shared().processId();
    EXPECT_EQ(kept, starts().front());
    EXPECT_TRUE(runs(kept));

    ::kill(kept, SIGKILL);  // lost (it ended on its own): the next rendering starts another
    while (runs(kept)) ::usleep(10000);
    ASSERT_TRUE(rendersTheReport());
    EXPECT_EQ(starts().size(), 2u);

    svc::PdfRenderer::endBrowser();  // as the app ends
    EXPECT_FALSE(runs(starts().back()));
    EXPECT_EQ(svc::PdfBrowser::shared().processId(), 0);
}

// The process's temporary folder for as long as it lives, then the one before.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::string& folder) {
        if (const char* before = std::getenv("TMPDIR")) before_ = before;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting() {
        if (before_)
            ::setenv("TMPDIR", before_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::optional<std::string> before_;
};

// The browser makes the folder of its socket in the process's temporary folder; ended, lost or
// not, it leaves nothing there.
TEST_F(PdfRendererTest, TheBrowserLeavesNothingInTheTemporaryFolder) {
    if (!hasChromium()) GTEST_SKIP() << "no chromium";
    const std::string folder = fnd::Files::join(fnd::Files::tempDir(), "browser-temporary");
    ASSERT_TRUE(fnd::Files::createDirectory(folder));
    {
        const TemporaryFolderSetting setting(folder);
        ASSERT_TRUE(rendersTheReport());
        ::kill(svc::PdfBrowser::shared().processId(), SIGKILL);  // lost: the next rendering starts another
        ASSERT_TRUE(rendersTheReport());
        svc::PdfRenderer::endBrowser();
    }
    EXPECT_EQ(fnd::Files::list(folder), std::vector<std::string>{});
    fnd::Files::remove(folder);
}

TEST_F(PdfRendererTest, AHungDocumentTimesOutAndTheNextRenderingWorks) {
    if (!hasChromium()) GTEST_SKIP() << "no chromium";
    countedChromium();
    ASSERT_TRUE(fnd::Files::writeAtomically(output_, "%PDF-1.4 the last report"));
    ::setenv("BRIVANE_PDF_RENDER_TIMEOUT", "3", 1);
    const auto hung = svc::PdfRenderer::render("<html><body><script>for (;;) {}</script></body></html>", output_);
    EXPECT_FALSE(hung.ok);
    EXPECT_EQ(hung.error, "the PDF renderer took longer than 3 seconds");
    EXPECT_EQ(fnd::Files::read(output_).value_or(""), "%PDF-1.4 the last report");
    ASSERT_EQ(starts().size(), 1u);
    EXPECT_FALSE(runs(starts().front())) << "the hung browser was ended";
    ::setenv("BRIVANE_PDF_RENDER_TIMEOUT", "600", 1);
    EXPECT_TRUE(rendersTheReport());
}

// The browser holds nothing of the app's but its pipe: a page's connection that was open when the
// browser started, and that the app closes later, ends at the page while the browser runs on.
TEST_F(PdfRendererTest, TheBrowserKeepsNoConnectionOfTheAppOpen) {
    if (!hasChromium()) GTEST_SKIP() << "no chromium";
    testenv::PageConnection page;
    ASSERT_TRUE(page.open());
    ASSERT_TRUE(rendersTheReport());
    ASSERT_NE(svc::PdfBrowser::shared().processId(), 0);
    page.closeAppEnd();
    EXPECT_TRUE(page.pageSeesTheEnd(std::chrono::seconds(10))) << "the browser keeps the page's connection open";
}

// An app that ends without ending the browser (killed, crashed): the browser reads the end of its
// pipe and ends itself.
TEST_F(PdfRendererTest, TheBrowserEndsWhenTheAppDies) {
    if (!hasChromium()) GTEST_SKIP() << "no chromium";
    countedChromium();
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        const auto result = svc::PdfRenderer::render("<html><body>x</body></html>", output_);
        ::_exit(result.ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(app, &status, 0), app);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(starts().size(), 1u);
    const int browser = starts().front();
    for (int i = 0; i < 1200 && runs(browser); ++i) ::usleep(50000);
    EXPECT_FALSE(runs(browser)) << "the browser outlived the app";
}

}  // namespace
