#pragma once
// Tag search in OFX texts. OFX 1.x SGML leaves elements unclosed ("<TRNAMT>-6.60") and closes
// aggregates ("</STMTTRN>"); OFX 2.x XML closes both. Ranges are byte offsets into the text.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct OFXRange {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte
};

class OFXTagSearch {
public:
    // The whole text.
    static OFXRange all(std::string_view text) { return {0, text.size()}; }

    // The value of the first element <tag> in the range, the tag's name compared ignoring case:
    // the text from there to the next "<" or the range's end, without leading and trailing white
    // space and line ends, and without the control characters a bank text loses
    // (BankFileText::isControlCharacter). A CDATA section in that place gives its contents.
    // nullopt when the tag is not in the range; the value may be empty.
    static std::optional<std::string> getElementValue(std::string_view text, OFXRange range, std::string_view tag);
    // The values of several elements, in the order of `tags`, each as getElementValue gives it,
    // read in one walk over the range's tags.
    static std::vector<std::optional<std::string>> getElementValues(std::string_view text, OFXRange range,
                                                                    std::initializer_list<std::string_view> tags);

    // The contents of the first aggregate <tag> in the range: the opening tag is found ignoring
    // case, the next closing tag </tag> after it must match case exactly. nullopt when either is
    // missing. Repeated aggregates are walked by searching again from the end of the contents.
    static std::optional<OFXRange> getAggregate(std::string_view text, OFXRange range, std::string_view tag);
};
