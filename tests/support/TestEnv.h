#pragma once
// Common ground for tests: a fresh Documents folder, a manual clock and an empty run loop.
#include <gtest/gtest.h>

#include <string>

namespace testenv {

// Seconds since 1970 of a local date and time under the current TZ.
double localTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// Sets TZ for the process (and tzset()).
void setTimeZone(const std::string& tz);

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Empties the Documents folder and the temporary folder.
    static void clearDocuments();
};

}  // namespace testenv
