#pragma once
// What the recurring income and recurring expense forms share beyond EntryForm: the frequency
// ("recurringTextField", picked from the frequency list), the start or next date with the end date
// and the generate-now flag (from the recurring date picker), a new entry's schedule (ending a year
// on, generated now), and how a save is written: in one transaction, every write or none.
#include <functional>
#include <optional>
#include <string>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/EntryForm.h"

class RecurringEntryForm : public EntryForm, public ChildViewControllerDelegate, public ChildViewControllerDelegate2 {
public:
    std::optional<fnd::Date> endDate;  // none: no end
    bool generateNow = false;
    int recurringIndex = 0;  // the frequency code

    void selectRecurring();
    void selectDate();
    // The recurring date picker's answer.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3,
                             const fnd::Value& extraParam4, const fnd::Value& extraParam5) override;
    using ChildViewControllerDelegate::childControllerDone;

protected:
    RecurringEntryForm(std::string layoutName, const std::string& statusOutlet, bool hasIndicator, NotesLift lift,
                       const std::string& nextDateOutlet);

    void startNewSchedule();
    void showFrequency();
    // Takes the frequency list's answer; false for any other context.
    bool takeFrequency(const std::string& context, const fnd::Value& code);
    // The stored text of the next-date field and of the end date ("" for none).
    std::string startText() const;
    std::string endText() const;
    // The next date a changed definition stores: its start, or - when it stops generating now -
    // its first date after today, after the entries it keeps.
    std::string nextDateToStore(bool storedGenerateNow, const std::string& start) const;
    // Runs `writes` in one transaction: committed when it answers true, else rolled back whole.
    static bool writeAllOrNothing(const std::function<bool()>& writes);

    std::shared_ptr<ui::TextField> recurringTextField_, nextDateField_;
};
