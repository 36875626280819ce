/*
 * Answers the date questions of a recurring definition being saved. Each method parses its date
 * texts, and all but the span check build a RecurringSchedule from the start date and the
 * frequency. Unreadable input yields a neutral result instead of an error: true, an empty list,
 * the start text or 0.
 */
#include "Classes/screens/entry/RecurringSeries.h"

#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/AlertView.h"

namespace {

// Falls back to 1970-01-01 when the current day cannot be had, so callers need no empty case.
LedgerDate today() { return LedgerDate::today().value_or(LedgerDate::fromDaysSince1970(0)); }

}  // namespace

bool RecurringSeries::spanAllowedOrAlert(int frequency, const std::string& start, const std::string& end) {
    const auto first = LedgerDate::fromText(start);
    const fnd::Date now{fnd::Clock::now()};
    // An unreadable start passes without an alert; dates then returns nothing for it.
    if (!first || RecurringSchedule::spanIsAllowed(frequency, *first, LedgerDate::fromText(end), now)) return true;
    ui::AlertView::make(RecurringSchedule::spanAlertTitle(), RecurringSchedule::spanAlertMessage(), nullptr, L("OK"),
                        {})
        ->show();
    return false;
}

std::vector<std::string> RecurringSeries::dates(const std::string& start, int frequency, const std::string& end,
                                                bool onlyAfterToday) {
    std::vector<std::string> texts;
    const auto first = LedgerDate::fromText(start);
    const auto last = LedgerDate::fromText(end);
    const auto schedule = first ? RecurringSchedule::from(*first, frequency) : std::nullopt;
    if (!schedule || !last) return texts;
    // Only the lower bound moves; the schedule still counts from the original start. With start
    // 2024-03-01 and today 2024-03-10, the search begins at 2024-03-11, while a start of
    // 2024-04-01 stays the bound.
    const LedgerDate from = onlyAfterToday ? std::max(*first, today().plusDays(1)) : *first;
    for (const LedgerDate date : schedule->datesBetween(from, *last)) texts.push_back(date.text());
    return texts;
}

std::string RecurringSeries::firstDateAfterToday(const std::string& start, int frequency) {
    const auto first = LedgerDate::fromText(start);
    const auto schedule = first ? RecurringSchedule::from(*first, frequency) : std::nullopt;
    return schedule ? schedule->nextAfter(today()).text() : start;
}

int RecurringSeries::modulusOf(const std::string& start, int frequency, const std::string& date) {
    const auto first = LedgerDate::fromText(start);
    const auto day = LedgerDate::fromText(date);
    const auto schedule = first ? RecurringSchedule::from(*first, frequency) : std::nullopt;
    return schedule && day ? schedule->modulusOf(*day) : 0;
}
