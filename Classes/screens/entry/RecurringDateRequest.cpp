/*
 * Carries a recurring form's schedule to the date picker and the picker's answer back. forForm
 * gathers the values, open passes them to the catalogue's screen, and RecurringDateAnswer::of
 * turns the three returned values into a typed answer.
 */
#include "Classes/screens/entry/RecurringDateRequest.h"

#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Clock.h"

namespace {

// SQLite adds the day to the local date, so tomorrow follows the device's calendar day, not UTC's.
fnd::Date tomorrow() {
    auto text = Utilities::getSingleValueFromSql("select date('now', 'localtime', '1 day');", "");
    return Utilities::getNSDateFromSQLiteDate(text).value_or(fnd::Date{});
}

}  // namespace

RecurringDateRequest RecurringDateRequest::forForm(ChildViewControllerDelegate2* form, const std::string& nextDateText,
                                                   std::optional<fnd::Date> endDate, bool generateNow) {
    RecurringDateRequest request;
    request.delegate = form;
    request.minimumStartDate = tomorrow();
    // Reads minimumStartDate as the fallback, so that has to be set first.
    request.startDate = Utilities::getNSDateFromMediumStringDate(nextDateText).value_or(*request.minimumStartDate);
    request.endDate = endDate;
    request.generateNow = generateNow;
    return request;
}

std::shared_ptr<ui::ViewController> RecurringDateRequest::open() const {
    return ScreenCatalogue::openWith<RecurringDateInput>("RecurringDateViewController", *this);
}

std::optional<RecurringDateAnswer> RecurringDateAnswer::of(const fnd::Value& start, const fnd::Value& end,
                                                           const fnd::Value& now) {
    // A missing start is how a Cancel is told from a Save; a missing end is a valid answer.
    if (!start.isDate()) return std::nullopt;
    return RecurringDateAnswer{.startDate = *start.date(),
                               .endDate = end.isDate() ? std::optional<fnd::Date>(*end.date()) : std::nullopt,
                               .generateNow = now.asBool()};
}

fnd::Date RecurringDateAnswer::newEntryEndDate() {
    // Adds days of 86400 seconds to the present moment, so the result keeps a time of day.
    return fnd::Date{fnd::Clock::now() + RecurringSchedule::kNewEntryEndDays * 86400.0};
}
