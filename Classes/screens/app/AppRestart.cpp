/*
 * Hands a port, a token and optionally a clock reading from one run of the program to the next
 * through two environment variables. runAgain() sets them and replaces the running program with a
 * fresh start of the same executable. The new run collects them with the two take functions, which
 * remove each variable as they read it, so a second call answers none.
 */
#include "Classes/screens/app/AppRestart.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Platform/foundation/Log.h"

namespace {

constexpr const char* kHandOver = "BRIVANE_RESTARTED_SCREEN";
// Whole milliseconds since 1970: an integer reads the same under every locale.
constexpr const char* kClockHandOver = "BRIVANE_RESTARTED_CLOCK";
constexpr std::size_t kTokenLength = 32;

bool isToken(const std::string& text) {
    // isxdigit() alone would also let A to F through.
    return text.size() == kTokenLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) && !std::isupper(c); });
}

}  // namespace

std::optional<AppRestart::Address> AppRestart::takeHandedAddress() {
    const char* value = std::getenv(kHandOver);
    if (!value) return std::nullopt;
    // Copied first, because unsetenv() may invalidate the pointer getenv() returned.
    const std::string text = value;
    ::unsetenv(kHandOver);
    // "PORT TOKEN"
    const auto space = text.find(' ');
    if (space == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    const std::string token = text.substr(space + 1);
    // strtol() must stop exactly at the space: "8080 " and a token passes, while "80x0 " stops at
    // the x and is refused.
    if (end != text.c_str() + space || port < 1 || port > 65535 || !isToken(token)) return std::nullopt;
    return Address{static_cast<unsigned short>(port), token};
}

std::optional<double> AppRestart::takeHandedClock() {
    const char* value = std::getenv(kClockHandOver);
    if (!value) return std::nullopt;
    const std::string text = value;
    ::unsetenv(kClockHandOver);
    long long milliseconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    if (error != std::errc{} || end != text.data() + text.size() || milliseconds <= 0) return std::nullopt;
    return static_cast<double>(milliseconds) / 1000;
}

void AppRestart::runAgain(char** argv, const Address& address, std::optional<double> testClock) {
    const std::string value = std::to_string(address.port) + " " + address.token;
    if (::setenv(kHandOver, value.c_str(), 1) != 0) return;
    // 1700000000.25 seconds travels as 1700000000250.
    if (testClock && ::setenv(kClockHandOver, std::to_string(std::llround(*testClock * 1000)).c_str(), 1) != 0) return;
    // Nothing this run opened reaches the next one.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execv("/proc/self/exe", argv);
    // Reached only when execv() failed, since a successful call does not return.
    fnd::logf("Brivane could not start again: %@", std::strerror(errno));
    ::unsetenv(kHandOver);
    ::unsetenv(kClockHandOver);
}
