/*
 * Turns a start date, a frequency code and an end date, given as text, into the dates a form
 * writes at once. Each call parses its texts afresh and keeps nothing, so the order of calls is
 * free. The date arithmetic is left to RecurringSchedule; the code here handles input that does
 * not parse and the comparison with today.
 */
#include "Classes/entry/GenerateNowSeries.h"

#include <optional>

#include "Classes/core/LedgerDate.h"
#include "Classes/core/RecurringSchedule.h"
#include "Classes/core/Utilities.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/AlertView.h"

const std::string& GenerateNowSeries::frequencyName(int frequency) {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    const auto& options = Utilities::getRecurringOptions();
    return frequency >= 0 && frequency < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(frequency)]
                                                                          : none;
}

bool GenerateNowSeries::spanAllowedOrAlert(int frequency, const std::string& start, const std::string& endDate) {
    const auto first = LedgerDate::fromText(start);
    const auto today = LedgerDate::today();
    const std::optional<LedgerDate> end = endDate.empty() ? std::nullopt : LedgerDate::fromText(endDate);
    // A start that does not parse ends in the same alert as a span that is too long.
    if (first && today && RecurringSchedule::spanIsAllowed(frequency, *first, end, *today)) return true;
    ui::AlertView::make(RecurringSchedule::spanAlertTitle(), RecurringSchedule::spanAlertMessage(), nullptr, L("OK"))
        ->show();
    return false;
}

std::vector<std::string> GenerateNowSeries::dates(const std::string& start, int frequency, const std::string& endDate,
                                                  bool onlyAfterToday) {
    const auto first = LedgerDate::fromText(start);
    const auto last = LedgerDate::fromText(endDate);
    const auto today = LedgerDate::today();
    if (!first || !last || !today) return {};
    const auto schedule = RecurringSchedule::from(*first, frequency);
    if (!schedule) return {};
    std::vector<std::string> texts;
    // Today itself does not count as after today: a monthly series from the 10th, asked for on the
    // 10th, starts with next month's entry when onlyAfterToday is set.
    for (const LedgerDate day : schedule->generateNowDates(*last))
        if (!onlyAfterToday || day > *today) texts.push_back(day.text());
    return texts;
}

std::string GenerateNowSeries::firstDateAfterToday(const std::string& start, int frequency) {
    const auto first = LedgerDate::fromText(start);
    const auto today = LedgerDate::today();
    if (!first || !today) return start;
    const auto schedule = RecurringSchedule::from(*first, frequency);
    return schedule ? schedule->nextAfter(*today).text() : start;
}
