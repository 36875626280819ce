/*
 * Keeps the schedule that the recurring forms edit and passes it to and from the child screens.
 * The frequency and end date are held as values, while the start lives as text in the next-date
 * field and is converted when it is stored. The answer of the frequency list comes in through
 * takeFrequency, that of the date picker through childControllerDone.
 */
#include "Classes/screens/entry/RecurringEntryForm.h"

#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/screens/entry/EntryChildScreens.h"
#include "Classes/screens/entry/RecurringDateRequest.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Classes/screens/entry/RecurringSeries.h"
#include "Platform/ui/Device.h"

RecurringEntryForm::RecurringEntryForm(std::string layoutName, const std::string& statusOutlet, bool hasIndicator,
                                       NotesLift lift, const std::string& nextDateOutlet)
    : EntryForm(std::move(layoutName), statusOutlet, hasIndicator, lift) {
    outlet("recurringTextField", recurringTextField_);
    outlet(nextDateOutlet, nextDateField_);
    action("selectRecurring", [this](ui::View&) { selectRecurring(); });
    action("selectDate", [this](ui::View&) { selectDate(); });
}

void RecurringEntryForm::startNewSchedule() {
    // The end date is set along with the flag, as the date picker allows generating now just with
    // an end.
    endDate = RecurringDateAnswer::newEntryEndDate();
    generateNow = true;
}

void RecurringEntryForm::showFrequency() { recurringTextField_->setText(RecurringRows::frequencyName(recurringIndex)); }

bool RecurringEntryForm::takeFrequency(const std::string& context, const fnd::Value& code) {
    // A null code means nothing was picked and also answers false, so a caller can't take false to
    // mean another context.
    if (context != "RecurringPeriod" || code.isNull()) return false;
    recurringIndex = static_cast<int>(code.asInt());
    showFrequency();
    return true;
}

void RecurringEntryForm::selectRecurring() {
    if (!ui::Device::isTablet()) setTitle("");
    EntryChildScreens::openFrequencyList(children_, this, *recurringTextField_);
}

void RecurringEntryForm::selectDate() {
    if (!ui::Device::isTablet()) setTitle("");
    EntryChildScreens::openDatePicker(children_, this, *nextDateField_, endDate, generateNow);
}

void RecurringEntryForm::childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value& start,
                                             const fnd::Value& end, const fnd::Value& now, const fnd::Value&) {
    // A Cancel gives no answer and leaves the schedule as it was, but the picker is closed either
    // way because it never closes itself.
    if (const auto answer = RecurringDateAnswer::of(start, end, now)) {
        nextDateField_->setText(Utilities::getLocaleMediumDateFromNSDate(answer->startDate));
        endDate = answer->endDate;
        generateNow = answer->generateNow;
    }
    children_.close();
}

std::string RecurringEntryForm::startText() const { return RecurringSchedule::savedDateText(nextDateField_->text()); }

std::string RecurringEntryForm::endText() const {
    return endDate ? RecurringSchedule::savedDateText(*endDate) : std::string();
}

std::string RecurringEntryForm::nextDateToStore(bool storedGenerateNow, const std::string& start) const {
    // Applies when a definition that generated its entries ahead stops doing so. A monthly one
    // started on 1 January and changed on 15 March goes on from 1 April, so the months already
    // entered aren't generated again. In the other cases the start is stored as it is.
    return storedGenerateNow && !generateNow ? RecurringSeries::firstDateAfterToday(start, recurringIndex) : start;
}

bool RecurringEntryForm::writeAllOrNothing(const std::function<bool()>& writes) {
    // The batch is opened before the writes run and committed after they succeed, so `writes` must
    // return false as soon as one of its steps fails.
    WriteBatch batch;
    return writes() && (!batch.ok() || batch.commit());
}
