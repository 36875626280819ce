/*
 * Puts requests to ScreenRoutes directly, without a socket, and checks both of its steps: admit(),
 * which judges a header and an announced body size, and answer(), which produces the response. The
 * fixture supplies a fixed token, port and state text, and collects the tasks meant for the main
 * thread instead of running them. The tests cover who is let in, how large a body each route
 * takes, which images and fonts can be fetched, and which JSON gets as far as a task.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/ImageCatalog.h"
#include "Platform/ui/FontChain.h"
#include "Platform/web/ScreenRoutes.h"
#include "support/TestEnv.h"

using web::ScreenRoutes;
namespace http = boost::beast::http;

namespace {

// Whether the unicode-range of the @font-face rule naming `file` in `sheet` takes `c`; nullopt when
// no rule names the file or the rule has no range.
std::optional<bool> rangeTakes(const std::string& sheet, const std::string& file, char32_t c) {
    // The searches run forward from the file's url, so the range is found only when it follows the
    // url within the same rule.
    const auto at = sheet.find("url(\"fonts/" + file + "\")");
    if (at == std::string::npos) return std::nullopt;
    const auto end = sheet.find('}', at);
    const auto from = sheet.find("unicode-range:", at);
    // A range beyond the closing brace belongs to the next face and must not be taken for this
    // one's.
    if (from == std::string::npos || from > end) return std::nullopt;
    // 14 is the length of "unicode-range:"; what remains up to the semicolon is the
    // comma-separated list.
    std::istringstream runs(sheet.substr(from + 14, sheet.find(';', from) - from - 14));
    for (std::string run; std::getline(runs, run, ',');) {
        // U+0600-06FF gives 0x600 to 0x6FF, as stoul stops at the dash; a single U+20AC is both
        // first and last. Searching for U+ skips a space after the comma.
        const auto u = run.find("U+");
        const auto dash = run.find('-', u);
        const unsigned long first = std::stoul(run.substr(u + 2), nullptr, 16);
        const unsigned long last = dash == std::string::npos ? first : std::stoul(run.substr(dash + 1), nullptr, 16);
        if (c >= first && c <= last) return true;
    }
    // The rule has a range without the character, which callers must tell apart from nullopt, no
    // range at all.
    return false;
}

// 32 characters, as long as the foreign tokens made of 'a' in the tests, so those are refused for
// their content and not their length.
const std::string kToken = "0123456789abcdef0123456789abcdef";
constexpr unsigned short kPort = 8123;

}  // namespace

class ScreenRoutesTest : public testenv::AppTest {
protected:
    ScreenRoutes routes{{.token = kToken,
                         .port = kPort,
                         .resources = fnd::Files::resourcesDir(),
                         .icons = fnd::Files::documentsPath("Icons"),
                         .documents = fnd::Files::documentsDir(),
                         .favicon = "Icon60.png"},
                        [] { return std::string(R"({"full":true,"root":1,"nodes":[]})"); },
                        [this](ScreenRoutes::MainTask task) { toMain.push_back(task); }};
    // Tasks are kept, not run, so a test can count what would have reached the screen. It is
    // declared after routes and does not exist yet while routes is constructed, so the callback
    // may be called only after that.
    std::vector<ScreenRoutes::MainTask> toMain;

    static ScreenRoutes::Request make(http::verb method, const std::string& target, std::string body = {},
                                      const std::string& host = "127.0.0.1:" + std::to_string(kPort)) {
        // 11 is Beast's number for HTTP/1.1.
        ScreenRoutes::Request req{method, target, 11};
        // An empty host leaves the field out altogether, which the "no host" row relies on.
        if (!host.empty()) req.set(http::field::host, host);
        req.body() = std::move(body);
        // Sets Content-Length from the body given here. The admission test passes its sizes to
        // admit() separately, so a 1 GB upload needs no 1 GB string.
        req.prepare_payload();
        return req;
    }
    static std::string path(const std::string& rest) { return "/" + kToken + "/" + rest; }
    // Goes straight to answer() without calling admit() first, so the refusals and redirects seen
    // through it are answer()'s own.
    ScreenRoutes::Response get(const std::string& target) {
        return routes.answer(make(http::verb::get, target)).response;
    }
};

// Host and token come before size: 16 MB from a foreign host or without the token is a 403, not a
// 413. The limits are inclusive: an image of exactly 16 MB is admitted and one byte more is
// refused.
TEST_F(ScreenRoutesTest, JudgesTheHeaderBeforeAnyOfTheBody) {
    constexpr std::uint64_t MB = 1024 * 1024;
    struct Case {
        const char* name;
        http::verb method;
        std::string target;
        std::string host;
        // Empty when the header announces no length. A plain GET then gets a limit of 0, while a
        // chunked document gets the route's whole 1024 MB, to be enforced as the body arrives.
        std::optional<std::uint64_t> bodySize;
        int refusal;  // 0: admitted
        // Compared for admitted rows only; the 0 in a refused row means nothing.
        std::uint64_t bodyLimit;
    } cases[] = {
        {"the page", http::verb::get, path(""), "127.0.0.1:8123", {}, 0, 0},
        {"by localhost", http::verb::get, path("state"), "localhost:8123", {}, 0, 0},
        {"a foreign host", http::verb::post, path("upload"), "evil.example:8123", 16 * MB, 403, 0},
        {"another port", http::verb::get, path("state"), "127.0.0.1:80", {}, 403, 0},
        {"no host", http::verb::get, path("state"), "", {}, 403, 0},
        {"no token", http::verb::post, "/upload", "127.0.0.1:8123", 16 * MB, 403, 0},
        {"a token of another run", http::verb::post, "/" + std::string(32, 'a') + "/event", "127.0.0.1:8123", 16 * MB,
         403, 0},
        {"an unknown route", http::verb::post, path("eval"), "127.0.0.1:8123", 10, 404, 0},
        {"a route of another method", http::verb::post, path("state"), "127.0.0.1:8123", 10, 404, 0},
        {"a small event", http::verb::post, path("event"), "127.0.0.1:8123", 40, 0, 1 * MB},
        {"an event of 16 MB", http::verb::post, path("event"), "127.0.0.1:8123", 16 * MB, 413, 0},
        {"a link of 2 MB, the longest a browser carries", http::verb::post, path("open"), "127.0.0.1:8123", 2 * MB, 0,
         4 * MB},
        {"a link beyond 4 MB", http::verb::post, path("open"), "127.0.0.1:8123", 4 * MB + 1, 413, 0},
        {"an image of 16 MB", http::verb::post, path("upload?id=3"), "127.0.0.1:8123", 16 * MB, 0, 16 * MB},
        {"an image beyond 16 MB", http::verb::post, path("upload?id=3"), "127.0.0.1:8123", 16 * MB + 1, 413, 0},
        {"a chunked document", http::verb::post, path("document?name=a.csv"), "127.0.0.1:8123", {}, 0, 1024 * MB},
        {"a backup of 1 GB", http::verb::post, path("document?name=a.bv"), "127.0.0.1:8123", 1024 * MB, 0, 1024 * MB},
        {"a document beyond 1 GB", http::verb::post, path("document?name=a.bv"), "127.0.0.1:8123", 1024 * MB + 1, 413,
         0},
        {"a page asked with a body", http::verb::get, path("state"), "127.0.0.1:8123", 5, 413, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request carries no body, so the verdict can rest only on the header and the size
        // passed beside it.
        const auto admission = routes.admit(make(c.method, c.target, {}, c.host), c.bodySize);
        // A refusal is a finished response in `early`; no response means admitted and is mapped to
        // the table's 0.
        EXPECT_EQ(admission.early ? admission.early->result_int() : 0u, static_cast<unsigned>(c.refusal));
        // Only a request naming the run's token from an allowed Host makes its connection the owner's.
        EXPECT_EQ(admission.tokenShown, c.refusal != 403);
        if (!admission.early) {
            EXPECT_EQ(admission.bodyLimit, c.bodyLimit);
        }
    }
    // What is too large is refused in words the page shows.
    const auto large =
        routes.admit(make(http::verb::post, path("document?name=a.bv"), {}, "127.0.0.1:8123"), 1024 * MB + 1);
    // Stops here on failure, because the next line dereferences it.
    ASSERT_TRUE(large.early);
    EXPECT_EQ(large.early->body(), "This is larger than the 1.0 GB the app takes, so it was not opened.\n");
}

TEST_F(ScreenRoutesTest, ShowsOldTabsAndBareAddressesTheWay) {
    // The right shape of address with another token, as a tab left open from an earlier run would
    // ask for.
    const auto stale = get("/" + std::string(32, 'a') + "/");
    EXPECT_EQ(stale.result(), http::status::forbidden);
    EXPECT_NE(stale.body().find("earlier run of the app. Open the new address printed in the terminal."),
              std::string::npos);

    // Without the final slash a browser resolves a relative link such as fonts/a.ttf against the
    // root and loses the token. The redirect adds the slash and keeps the query, so ?x=1 becomes
    // /?x=1.
    for (const auto& [target, location] :
         {std::pair{"/" + kToken, "/" + kToken + "/"}, std::pair{"/" + kToken + "?x=1", "/" + kToken + "/?x=1"}}) {
        SCOPED_TRACE(target);
        const auto moved = get(target);
        EXPECT_EQ(moved.result(), http::status::moved_permanently);
        EXPECT_EQ(moved[http::field::location], location);
    }

    // The app's icon, as the image catalogue draws it.
    const auto icon = get("/favicon.ico");
    EXPECT_EQ(icon.result(), http::status::ok);
    EXPECT_EQ(icon[http::field::content_type], "image/svg+xml");
    EXPECT_EQ(icon.body(),
              fnd::Files::read(fnd::Files::resourcePath(fnd::ImageCatalog::shared()->find("Icon60.png")->file)));
}

TEST_F(ScreenRoutesTest, ImagesComeFromTheAppAndTheIconsFolderOnly) {
    const std::string icons = fnd::Files::documentsPath("Icons");
    fnd::Files::createDirectory(icons);
    fnd::Files::createDirectory(fnd::Files::documentsPath("Receipts"));
    // The ledger and the receipt really exist beside the icons, so a 404 for them is a refusal and
    // not a missing file.
    fnd::Files::writeAtomically(fnd::Files::join(icons, "Mine.png"), "mine");
    fnd::Files::writeAtomically(fnd::Files::documentsPath("brivane.db"), "ledger");
    fnd::Files::writeAtomically(fnd::Files::documentsPath("Receipts/r1.png"), "receipt");
    // The target is relative to the link's own folder, so it leads from Icons to the ledger just
    // written. The name alone looks like any image in the folder; only following the link shows
    // that it leaves it.
    std::filesystem::create_symlink("../brivane.db", fnd::Files::join(icons, "link.png"));
    struct Case {
        const char* name;
        // As it stands in the address: %2F is an encoded slash, so ..%2Fbrivane.db decodes to
        // ../brivane.db.
        std::string image;
        int status;
    } cases[] = {
        {"the user's icon", "Mine.png", 200},
        {"an app image", "Icon60.png", 200},
        {"an app image named without its extension", "menu", 200},
        {"the ledger beside the icons", "..%2Fbrivane.db", 404},
        {"a receipt beside the icons", "..%2FReceipts%2Fr1.png", 404},
        {"a link out of the icons", "link.png", 404},
        {"an absolute path", "%2Fetc%2Fpasswd", 404},
        {"far up", "..%2F..%2F..%2F..%2Fetc%2Fpasswd", 404},
        {"an app resource that is no image", "..%2Fweb%2Fscreen.js", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get(path("image/" + c.image)).result_int(), static_cast<unsigned>(c.status));
    }
}

// The page draws with the app's own fonts: a style sheet naming each file of the font chain, and
// those files, nothing else from the fonts folder or beside it.
TEST_F(ScreenRoutesTest, TheFontsComeFromTheAppWithTheirStyleSheet) {
    const auto sheet = get(path("fonts.css"));
    ASSERT_EQ(sheet.result_int(), 200u);
    EXPECT_EQ(sheet[http::field::content_type], "text/css; charset=utf-8");
    const auto chain = ui::FontChain::of(fnd::Files::resourcesDir());
    // With an empty chain the loop below would pass without checking anything.
    ASSERT_FALSE(chain->families().empty());
    for (const auto& f : chain->families()) {
        // Both weights need a rule in the sheet and a file that can be fetched, compared byte for
        // byte with the one on disk.
        for (const auto& file : {f.regular, f.bold}) {
            SCOPED_TRACE(file);
            EXPECT_NE(sheet.body().find("url(\"fonts/" + file + "\")"), std::string::npos);
            const auto font = get(path("fonts/" + file));
            ASSERT_EQ(font.result_int(), 200u);
            EXPECT_EQ(font.body(), fnd::Files::read(chain->pathOf(file)));
        }
    }
    EXPECT_NE(sheet.body().find("font-family: \"" + chain->families().front().family + "\""), std::string::npos);
    // The first two are asked for inside the fonts folder but are not faces of the chain; the next
    // two climb out of it, once plainly and once with the dots encoded as %2e; the last names no
    // file.
    for (const char* other : {"fonts/fonts.json", "fonts/LiberationSans-copyright", "fonts/../web/screen.js",
                              "fonts/%2e%2e/web/screen.js", "fonts/"})
        EXPECT_EQ(get(path(other)).result_int(), 404u) << other;
}

// Each face says which characters it has, so the page fetches a file only for text it draws with
// it: a character no face has (one of private use) sends the page to none of them, the CJK
// collections included, and each character goes to the first family that has it, as the app
// measures it; an emoji draws in colour from the last family.
TEST_F(ScreenRoutesTest, EachFontFaceNamesTheCharactersItHas) {
    const auto sheet = get(path("fonts.css")).body();
    const auto chain = ui::FontChain::of(fnd::Files::resourcesDir());
    ASSERT_FALSE(chain->families().empty());
    const auto& families = chain->families();
    struct Case {
        const char* name;
        char32_t c;
        std::string firstFamily;  // the first family whose faces take it; empty for none
    } cases[] = {
        {"a Latin letter", U'A', families.front().family},   {"an accented letter", U'\u00E9', families.front().family},
        {"an Arabic letter", U'\u0628', "Noto Sans Arabic"}, {"a kanji", U'\u65E5', "Noto Sans CJK"},
        {"an emoji", U'\U0001F697', "Noto Color Emoji"},     {"a character of private use", U'\U0010FFFD', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first;
        // The order of the chain decides: `first` keeps the earliest family that takes the
        // character, even if later ones have it too. For U+10FFFD it stays empty, as the table
        // expects.
        for (const auto& f : families) {
            const auto regular = rangeTakes(sheet, f.regular, c.c);
            const auto bold = rangeTakes(sheet, f.bold, c.c);
            // rangeTakes gives nullopt for a face missing from the sheet or without a range, and
            // both values are dereferenced below.
            ASSERT_TRUE(regular && bold) << f.family << " has a face without a range";
            // Were the two weights to differ, the same character could change family when its text
            // turns bold.
            EXPECT_EQ(*regular, *bold) << f.family;
            if (*regular && first.empty()) first = f.family;
        }
        EXPECT_EQ(first, c.firstFamily);
    }
}

TEST_F(ScreenRoutesTest, InputBeyondTheJsonLimitsOrOfAnotherShapeNeverReachesTheScreen) {
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    // A proper dictionary with a known type, so that only the nesting of its id can get it
    // refused.
    const std::string deepEvent = R"({"type":"tap","id":)" + deep + "}";
    struct Case {
        const char* name;
        std::string route, body;
        int status;
        // How many tasks the route passes to the main thread: one for input it accepts, none for
        // input it refuses.
        std::size_t handed;
    } cases[] = {
        {"a tap", "event", R"({"type":"tap","id":3})", 204, 1},
        {"an event nested 30,000 deep", "event", deep, 400, 0},
        {"a tap with a nested id", "event", deepEvent, 400, 0},
        {"a link nested 30,000 deep", "open", R"({"url":)" + deep + "}", 400, 0},
        {"a link that is no dictionary", "open", "4", 400, 0},
        {"an event that is no dictionary", "event", "[1]", 400, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole table, so the tap's task would otherwise be counted
        // again in the rows after it.
        toMain.clear();
        // The tap gets its 204 although its task is never run here, so the answer does not wait
        // for the screen to handle the event. The last two rows are shallow, valid JSON and are
        // refused only for not being dictionaries.
        EXPECT_EQ(routes.answer(make(http::verb::post, path(c.route), c.body)).response.result_int(),
                  static_cast<unsigned>(c.status));
        EXPECT_EQ(toMain.size(), c.handed);
    }
}
