// The HTML-to-PDF renderer: a page of the size and margins asked for, and a clear error, with the
// output left as it was, when the renderer is missing, makes no PDF or runs past its time-out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/services/PdfRenderer.h"

namespace {

class PdfRendererTest : public ::testing::Test {
protected:
    void SetUp() override { output_ = fnd::Files::join(fnd::Files::tempDir(), "renderer-test.pdf"); }
    void TearDown() override {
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
    std::string output_;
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

}  // namespace
