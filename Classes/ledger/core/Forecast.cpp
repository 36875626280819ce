/*
 * Orders forecast lines by the seconds of datedate alone; shown text and amounts play no part.
 */
#include "Classes/ledger/core/Forecast.h"

int Forecast::compare(const Forecast& other) const noexcept {
    if (datedate.secondsSince1970 < other.datedate.secondsSince1970) return -1;
    if (datedate.secondsSince1970 > other.datedate.secondsSince1970) return 1;
    return 0;
}
