#pragma once
// An app's version as it names itself ("1.1", "2.0.3"): numbers joined by dots, compared number by
// number, a missing number counting as 0 ("1.1" is "1.1.0").
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace relay {

class AppVersion {
public:
    // The first version of the app that keeps a family's books equal: an earlier one refuses what
    // later ones write by bounds of its own and applies older changes over its own. The relay's
    // default minimum.
    static constexpr const char* kFirstKeepingBooksEqual = "1.1";

    // nullopt unless the text is 1 to 4 numbers of 1 to 9 digits joined by dots.
    static std::optional<AppVersion> parse(std::string_view text);
    static AppVersion firstKeepingBooksEqual();

    // Whether an app naming itself `version` is below this one; a text that is no version (none
    // sent included) is: nothing says that app keeps the books equal.
    bool above(std::string_view version) const;

    const std::string& text() const noexcept { return text_; }
    std::strong_ordering operator<=>(const AppVersion& other) const noexcept { return numbers_ <=> other.numbers_; }
    bool operator==(const AppVersion& other) const noexcept { return numbers_ == other.numbers_; }

private:
    std::array<long, 4> numbers_{};
    std::string text_;
};

}  // namespace relay
