#pragma once
// What a recurring form hands the recurring date picker ("RecurringDateViewController") when it
// asks for the start date, the end date and whether to generate the entries now. Every recurring
// form opens the picker the same way: its delegate, the context "SelectDate", tomorrow as the
// earliest start, the start from its next-date field (tomorrow when the field is empty or no date),
// its end date and its generate-now flag. The picker answers through ChildViewControllerDelegate2:
// on Save the context, the start, the end (null for none) and "Now" as a boolean; on Cancel the
// context only. It never closes itself.
//
//   auto picker = RecurringDateRequest::forForm(this, nextDateField->text(), endDate, generateNow).open();
#include <memory>
#include <optional>
#include <string>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/foundation/Value.h"
#include "Platform/ui/ViewController.h"

struct RecurringDateRequest {
    static constexpr const char* kContext = "SelectDate";

    ChildViewControllerDelegate2* delegate = nullptr;  // the opening form, not retained
    std::string delegateContext = kContext;
    fnd::Date startDate;
    std::optional<fnd::Date> minimumStartDate;  // none: no earliest start
    std::optional<fnd::Date> endDate;           // none: no end
    bool generateNow = false;

    // The request every recurring form makes: its next-date field's text in the locale's medium
    // style, its end date and its flag.
    static RecurringDateRequest forForm(ChildViewControllerDelegate2* form, const std::string& nextDateText,
                                        std::optional<fnd::Date> endDate, bool generateNow);

    // The catalogue's "RecurringDateViewController" with this request handed to it; nullptr when
    // the catalogue has no such screen.
    std::shared_ptr<ui::ViewController> open() const;
};

// What the picker answers on Save (its extraParam2 to extraParam4), read back by the form.
struct RecurringDateAnswer {
    fnd::Date startDate;
    std::optional<fnd::Date> endDate;  // none: no end
    bool generateNow = false;

    // The answer in the picker's values; none for a Cancel (no start date).
    static std::optional<RecurringDateAnswer> of(const fnd::Value& start, const fnd::Value& end, const fnd::Value& now);
    // The end date a new recurring entry starts with: a year and a day from now.
    static fnd::Date newEntryEndDate();
};

// The picker's side of the request: its delegate, delegateContext, startDate, minimumStartDate,
// endDate and generateNow fields.
class RecurringDateInput {
public:
    virtual ~RecurringDateInput() = default;
    virtual void takeRequest(const RecurringDateRequest& request) = 0;
};
