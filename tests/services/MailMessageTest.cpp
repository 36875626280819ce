/*
 * Renders mail messages and checks that bad ones are refused and good ones come out right. Every
 * test changes the fields it is about in simpleMessage() and calls render(). A refused message
 * must give no text; an accepted one is parsed by testenv::readMime() to compare headers, parts
 * and bodies, and where line length matters its raw text is also walked through lines(). The
 * fixture holds the process clock still, so the Date header can be compared as a whole.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Platform/foundation/Clock.h"
#include "Platform/services/MailMessage.h"
#include "services/MimeReader.h"

namespace {

// Valid as it stands, so a refusal in a test comes from the one field that was spoiled.
svc::MailMessage simpleMessage() {
    svc::MailMessage m;
    m.from = {"relay@brivane.test", "Brivane"};
    m.to = {{"ana@example.org", ""}};
    m.subject = "Your Brivane password";
    m.plainBody = "Your Brivane password is: x";
    return m;
}

// Messages are dated by the process clock: 2026-12-13 12:00 UTC here.
class MailMessageTest : public ::testing::Test {
protected:
    void SetUp() override { fnd::Clock::setManual(1797163200); }
    // The clock belongs to the whole process: a manual time left in place would reach the tests
    // that run later.
    void TearDown() override { fnd::Clock::useSystem(); }
};

// Splits at LF alone, so a line that ends in CR LF keeps its CR and counts one character more.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(MailMessageTest, HeaderValuesWithLineBreaksAndBadAddressesAreRefused) {
    struct Case {
        const char* name;
        void (*spoil)(svc::MailMessage&);
    };
    // The subject with NUL is built with its length, 8, because a plain literal would end at the
    // NUL and be the harmless "Hi".
    const Case cases[] = {
        {"subject with CR LF", [](svc::MailMessage& m) { m.subject = "Hi\r\nBcc: victim@example.org"; }},
        {"subject with LF", [](svc::MailMessage& m) { m.subject = "Hi\nX-Evil: 1"; }},
        {"subject with NUL", [](svc::MailMessage& m) { m.subject = std::string("Hi\0there", 8); }},
        {"display name with CR", [](svc::MailMessage& m) { m.to[0].displayName = "Ana\rBcc: x@y.z"; }},
        {"recipient with a second header",
         [](svc::MailMessage& m) { m.to[0].address = "ana@example.org\r\nBcc: x@y.z"; }},
        {"reply-to with angle brackets",
         [](svc::MailMessage& m) {
             m.replyTo = {{"a@b.c>, <x@y.z", ""}};
         }},
        {"sender without domain", [](svc::MailMessage& m) { m.from.address = "relay@"; }},
        {"no recipient", [](svc::MailMessage& m) { m.to.clear(); }},
        {"file name with LF",
         [](svc::MailMessage& m) {
             m.attachments = {{"a.pdf\nContent-Type: text/html", "application/pdf", {}, "x"}};
         }},
        {"content type with parameters smuggled in",
         [](svc::MailMessage& m) {
             // Parameters have a field of their own, the list after the type, so the type must
             // come without any.
             m.attachments = {{"a.pdf", "application/pdf; charset=x", {}, "x"}};
         }},
        {"parameter value with CR LF",
         [](svc::MailMessage& m) {
             m.attachments = {{"a.jpg", "image/jpeg", {{"x-unix-mode", "0644\r\nX: y"}}, "x"}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh message for each case, so that no earlier damage explains a later refusal.
        svc::MailMessage m = simpleMessage();
        c.spoil(m);
        const auto rendered = m.render();
        EXPECT_FALSE(rendered.ok());
        EXPECT_TRUE(rendered.text.empty());
    }
}

TEST_F(MailMessageTest, NonAsciiHeadersAreEncodedWordsThatDecodeToTheText) {
    svc::MailMessage m = simpleMessage();
    // The sixty x make the subject too long for one line of 76, so it has to span several encoded
    // words that must join again without gaps.
    m.subject = "Brivane Report, 1. März – 31. März 2026 ✓ " + std::string(60, 'x') + " äöü";
    m.to = {{"ana@example.org", "Ána \"Ani\" Pérez"}, {"bo@example.org", "Bo, the \"Boss\""}};
    const auto rendered = m.render();
    ASSERT_TRUE(rendered.ok()) << rendered.error;
    for (const auto& line : lines(rendered.text)) {
        EXPECT_LE(line.size(), 77u) << line;  // 76 and the CR
        // Unsigned matters: where char is signed, a byte such as 0xC3 would be negative and pass
        // as less than 0x80.
        for (unsigned char c : line) EXPECT_LT(c, 0x80) << line;
    }
    const auto mail = testenv::readMime(rendered.text);
    EXPECT_EQ(mail.decodedHeader("Subject"), m.subject);
    EXPECT_NE(mail.decodedHeader("To").find("Ána \"Ani\" Pérez <ana@example.org>"), std::string::npos);
    // The second name is plain ASCII, so it is expected as a quoted string with escaped quotes, in
    // the raw header. Unquoted, its comma would separate two addresses.
    EXPECT_NE(mail.header("To").find("\"Bo, the \\\"Boss\\\"\" <bo@example.org>"), std::string::npos);
    EXPECT_EQ(mail.header("MIME-Version"), "1.0");
    EXPECT_EQ(mail.header("Date"), "Sun, 13 Dec 2026 12:00:00 +0000");
    EXPECT_NE(mail.header("Message-ID").find("@brivane.test>"), std::string::npos);
}

TEST_F(MailMessageTest, BodiesKeepEveryLineShortAndDecodeExactly) {
    // One very long line (a restore link), a line starting with a dot, trailing blanks and "=".
    const std::string link = "tiramobv://localhost/restoreDatabase?" + std::string(5000, 'A') + "==";
    svc::MailMessage m = simpleMessage();
    // With the HTML body alone, the message must be a single text/html entity and no multipart.
    m.plainBody = "";
    m.htmlBody = "Tap this URL: <a href=\"" + link + "\">Backup Data</a>\n.hidden line  \nä=ö\n";
    const auto rendered = m.render();
    ASSERT_TRUE(rendered.ok()) << rendered.error;
    for (const auto& line : lines(rendered.text)) {
        EXPECT_LE(line.size(), 77u);
        // With position 0, rfind looks only at the start of the line. SMTP gives a leading dot a
        // special meaning, so the encoding must not leave one there.
        EXPECT_NE(line.rfind('.', 0), 0u) << "a line starting with a dot";
    }
    const auto mail = testenv::readMime(rendered.text);
    EXPECT_EQ(mail.mediaType(), "text/html");
    EXPECT_EQ(mail.parameter("content-type", "charset"), "utf-8");
    // The bare LFs of the input come back as CR LF, the line end of mail text; the blanks before
    // them must survive.
    EXPECT_EQ(mail.body, "Tap this URL: <a href=\"" + link + "\">Backup Data</a>\r\n.hidden line  \r\nä=ö\r\n");
}

TEST_F(MailMessageTest, PartsNestAlternativeBodiesInsideMixedWithAttachments) {
    svc::MailMessage m = simpleMessage();
    m.htmlBody = "<p>Report enclosed.</p>";
    // The length is given because the third byte is zero. The CR LF inside would show any
    // treatment of the photo as text.
    const std::string photo("\xff\xd8\x00\r\n\x01", 6);
    m.attachments = {{"12.jpg", "text/directory", {{"x-unix-mode", "0644"}}, photo},
                     {"Übersicht März.pdf", "application/pdf", {}, "%PDF-1.4"}};
    const auto rendered = m.render();
    ASSERT_TRUE(rendered.ok()) << rendered.error;
    const auto mail = testenv::readMime(rendered.text);
    ASSERT_EQ(mail.mediaType(), "multipart/mixed");
    // The sizes are asserted, not just expected, because the lines below index into the parts.
    ASSERT_EQ(mail.parts.size(), 3u);
    ASSERT_EQ(mail.parts[0].mediaType(), "multipart/alternative");
    ASSERT_EQ(mail.parts[0].parts.size(), 2u);
    EXPECT_EQ(mail.parts[0].parts[0].mediaType(), "text/plain");
    EXPECT_EQ(mail.parts[0].parts[0].body, m.plainBody);
    EXPECT_EQ(mail.parts[0].parts[1].mediaType(), "text/html");

    const auto& receipt = mail.parts[1];
    EXPECT_EQ(receipt.mediaType(), "text/directory");
    EXPECT_EQ(receipt.parameter("content-type", "x-unix-mode"), "0644");
    EXPECT_EQ(receipt.parameter("content-disposition", "filename"), "12.jpg");
    EXPECT_EQ(receipt.body, photo);
    const auto& report = mail.parts[2];
    EXPECT_EQ(report.parameter("content-disposition", "filename"), "Übersicht März.pdf");
    EXPECT_EQ(report.parameter("content-type", "name"), "Übersicht März.pdf");
    EXPECT_EQ(report.body, "%PDF-1.4");
}

}  // namespace
