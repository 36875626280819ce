#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Platform/foundation/Files.h"
#include "Platform/services/MailHandler.h"

namespace {

class MailHandlerTest : public ::testing::Test {
protected:
    void TearDown() override { svc::MailHandler::setLauncher({}); }
};

TEST_F(MailHandlerTest, EveryFieldIsPercentEncodedSoNoTextCanEndItOrAddAnother) {
    struct Case {
        const char* name;
        const char* address;
        const char* subject;
        const char* body;
        const char* url;
    };
    const Case cases[] = {
        {"plain words", "ana@example.org", "Brivane Backup", "Open this email.",
         "mailto:ana@example.org?subject=Brivane%20Backup&body=Open%20this%20email."},
        {"characters that end or add fields", "ana+x@example.org", "A&B=C?#", "cc=x@y.z&bcc=z@y.x",
         "mailto:ana%2Bx@example.org?subject=A%26B%3DC%3F%23&body=cc%3Dx%40y.z%26bcc%3Dz%40y.x"},
        {"line breaks, markup and UTF-8", "ana@example.org", "März",
         "Tap:\n<a href=\"tiramobv://localhost/restoreDatabase?QUJD-_==\">Backup Data</a>",
         "mailto:ana@example.org?subject=M%C3%A4rz&body=Tap%3A%0D%0A%3Ca%20href%3D%22tiramobv%3A%2F%2Flocalhost%2F"
         "restoreDatabase%3FQUJD-_%3D%3D%22%3EBackup%20Data%3C%2Fa%3E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(svc::MailHandler::mailtoUrl(c.address, c.subject, c.body), c.url);
    }
}

TEST_F(MailHandlerTest, OnlyMailtoLinksAreHandedToTheOpener) {
    std::vector<std::vector<std::string>> launched;
    svc::MailHandler::setLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    const std::string url = svc::MailHandler::mailtoUrl("ana@example.org", "s", "b");
    EXPECT_TRUE(svc::MailHandler::open(url));
    EXPECT_FALSE(svc::MailHandler::open("file:///etc/passwd"));
    EXPECT_FALSE(svc::MailHandler::open("--help"));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
}

// The real opener is started without a shell: a stand-in "xdg-open" on PATH receives the URL as
// its one argument, shell syntax and all, untouched.
TEST_F(MailHandlerTest, TheOpenerGetsTheUrlAsOneArgumentWithoutAShell) {
    const std::string bin = fnd::Files::join(fnd::Files::tempDir(), "bin");
    const std::string record = fnd::Files::join(fnd::Files::tempDir(), "opened.txt");
    ASSERT_TRUE(fnd::Files::createDirectory(bin));
    const std::string opener = fnd::Files::join(bin, "xdg-open");
    ASSERT_TRUE(fnd::Files::writeAtomically(opener,
                                            "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$BRIVANE_TEST_RECORD.tmp\" && "
                                            "mv \"$BRIVANE_TEST_RECORD.tmp\" \"$BRIVANE_TEST_RECORD\"\n"));
    ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    ::setenv("BRIVANE_TEST_RECORD", record.c_str(), 1);

    const std::string url = "mailto:a@b.c?subject=$(touch%20x);`id`&body='\"";
    const bool started = svc::MailHandler::open(url);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    for (int i = 0; i < 500 && !fnd::Files::exists(record); ++i) ::usleep(10000);
    EXPECT_EQ(fnd::Files::read(record).value_or("<not opened>"), "1|" + url);
    ::unsetenv("BRIVANE_TEST_RECORD");
}

}  // namespace
