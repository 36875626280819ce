#pragma once
// One line of a forecast; lines sort by their date.
#include <string>

#include "Platform/foundation/Value.h"

struct Forecast {
    std::string date;  // the date as shown
    fnd::Date datedate;
    std::string type;
    std::string description;
    double amount = 0;
    std::string notes;
    double balance = 0;  // running balance after this line

    // -1, 0 or 1 as this line's date is before, on or after the other's.
    int compare(const Forecast& other) const noexcept;
    bool operator<(const Forecast& other) const noexcept { return compare(other) < 0; }
};
