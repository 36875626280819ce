#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "Platform/foundation/URLLoader.h"

namespace {

// Sun, 06 Nov 1994 08:49:37 GMT, as the three forms of an HTTP date write it.
constexpr double kDate = 784111777;

struct RetryAfterCase {
    const char* name;
    std::string value;
    double now;
    std::optional<double> seconds;
};

TEST(URLLoader, RetryAfterNamesWholeSecondsOrADateAndNothingElse) {
    const RetryAfterCase cases[] = {
        {"seconds", "120", kDate, 120},
        {"no seconds", "0", kDate, 0},
        {"padded", " 7\t", kDate, 7},
        {"a day", "99999", kDate, 99999},
        {"more digits than a double holds", std::string(400, '9'), kDate, std::numeric_limits<double>::max()},
        {"date", "Sun, 06 Nov 1994 08:49:37 GMT", kDate - 30.5, 30.5},
        {"obsolete date", "Sunday, 06-Nov-94 08:49:37 GMT", kDate - 30, 30},
        {"asctime date", "Sun Nov  6 08:49:37 1994", kDate - 30, 30},
        {"date gone by", "Sun, 06 Nov 1994 08:49:37 GMT", kDate + 100, 0},
        {"negative", "-5", kDate, std::nullopt},
        {"fraction", "1.5", kDate, std::nullopt},
        {"words", "garbage", kDate, std::nullopt},
        {"seconds and words", "12 garbage", kDate, std::nullopt},
        {"empty", "", kDate, std::nullopt},
        {"blank", "  ", kDate, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::URLLoader::retryAfterSeconds(c.value, c.now), c.seconds);
    }
}

}  // namespace
