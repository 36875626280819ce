#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "Platform/foundation/Files.h"
#include "Platform/services/MailHandler.h"
#include "support/PageConnection.h"

namespace {

class MailHandlerTest : public ::testing::Test {
protected:
    void TearDown() override {
        svc::MailHandler::setLauncher({});
        ::setenv("PATH", path_.c_str(), 1);
        ::unsetenv("BRIVANE_TEST_RECORD");
    }
    // A stand-in "xdg-open" first on the PATH: what the command `noted` prints becomes `record()`,
    // whole at once; then it runs `then`.
    void standInOpener(const std::string& noted, const std::string& then = {}) {
        fnd::Files::remove(record_);
        const std::string bin = fnd::Files::join(fnd::Files::tempDir(), "bin");
        ASSERT_TRUE(fnd::Files::createDirectory(bin));
        const std::string opener = fnd::Files::join(bin, "xdg-open");
        ASSERT_TRUE(fnd::Files::writeAtomically(
            opener,
            "#!/bin/sh\n" + noted +
                " > \"$BRIVANE_TEST_RECORD.tmp\" && mv \"$BRIVANE_TEST_RECORD.tmp\" \"$BRIVANE_TEST_RECORD\"\n" + then +
                "\n"));
        ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
        ::setenv("PATH", (bin + ":" + path_).c_str(), 1);
        ::setenv("BRIVANE_TEST_RECORD", record_.c_str(), 1);
    }
    // What the opener recorded, once it has (waiting up to five seconds).
    std::string record() const {
        for (int i = 0; i < 500 && !fnd::Files::exists(record_); ++i) ::usleep(10000);
        return fnd::Files::read(record_).value_or("<not opened>");
    }

private:
    const std::string path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string record_ = fnd::Files::join(fnd::Files::tempDir(), "opened.txt");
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
    standInOpener("printf '%s|%s' \"$#\" \"$1\"");
    const std::string url = "mailto:a@b.c?subject=$(touch%20x);`id`&body='\"";
    ASSERT_TRUE(svc::MailHandler::open(url));
    EXPECT_EQ(record(), "1|" + url);
}

// The mail program the opener starts may stay open for long; it holds none of the app's
// connections, so a page's connection the app closes meanwhile ends at the page.
TEST_F(MailHandlerTest, AProgramStartedKeepsNoConnectionOfTheAppOpen) {
    testenv::PageConnection page;
    ASSERT_TRUE(page.open());
    standInOpener("printf '%s' $$", "exec sleep 60");
    ASSERT_TRUE(svc::MailHandler::open(svc::MailHandler::mailtoUrl("ana@example.org", "s", "b")));
    const pid_t program = std::atoi(record().c_str());
    ASSERT_GT(program, 0);
    page.closeAppEnd();
    EXPECT_TRUE(page.pageSeesTheEnd(std::chrono::seconds(10)))
        << "the started program keeps the page's connection open";
    ::kill(program, SIGKILL);
}

}  // namespace
