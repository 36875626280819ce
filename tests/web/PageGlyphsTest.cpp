// Every character the page and the layouts draw of their own (symbols, key captions, chevrons)
// is in the fonts the page draws with: none shows as an empty box. Icons stand for the rest.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "Platform/foundation/Files.h"
#include "Platform/ui/TextMeasure.h"

namespace {

// The characters beyond ASCII in `text`, each as UTF-8; escapes of the form \uXXXX count too.
std::set<std::string> drawnCharacters(const std::string& text) {
    std::set<std::string> found;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    for (int i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (c < 0x80) continue;
        std::string one;
        icu::UnicodeString(c).toUTF8String(one);
        found.insert(one);
    }
    static const std::regex escape(R"(\\u([0-9a-fA-F]{4}))");
    for (std::sregex_iterator it(text.begin(), text.end(), escape), end; it != end; ++it) {
        const auto c = static_cast<UChar32>(std::stoi((*it)[1].str(), nullptr, 16));
        if (c < 0x80) continue;
        std::string one;
        icu::UnicodeString(c).toUTF8String(one);
        found.insert(one);
    }
    return found;
}

TEST(PageGlyphsTest, WhatThePageAndTheLayoutsDrawIsInTheFonts) {
    const std::string resources = fnd::Files::resourcesDir();
    std::vector<std::string> files{"web/screen.js", "web/screen.css", "web/index.html"};
    for (const auto& entry : std::filesystem::directory_iterator(fnd::Files::join(resources, "layouts")))
        files.push_back("layouts/" + entry.path().filename().string());
    for (const auto& file : files) {
        const auto text = fnd::Files::read(fnd::Files::join(resources, file));
        ASSERT_TRUE(text) << file;
        for (const auto& c : drawnCharacters(*text))
            EXPECT_TRUE(ui::TextMeasure::covers(c)) << file << " draws " << c << ", which the fonts lack";
    }
}

}  // namespace
