#pragma once
// A test screen that opens each shared picker from a field the way every entry screen does
// (ChildScreenHost) and shows what it answered: a choice, an e-mail address, split months, a date,
// an account and a transfer account. Its title view steps through the months, and above the fields
// it shows the accounts' total.
#include <array>
#include <optional>
#include <string>

#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "Platform/ui/TableViewController.h"

class PickerFieldsScreen : public ui::TableViewController, public ChildViewControllerDelegate {
public:
    PickerFieldsScreen();

    // The fields, one row each, in order.
    enum class Field { Choice, Email, Split, Date, Account, TransferAccount };
    static constexpr std::size_t kFields = 6;
    // What the field shows now ("" before an answer).
    std::string answerText(Field field) const;
    // The month the title view shows: 0 is the current month, -1 the one before.
    int monthOffset() const { return monthOffset_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(kFields); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

private:
    void open(Field field, ui::View& anchor);
    void stepMonth(int by);
    void showMonth();
    void showTotal();

    std::array<std::string, kFields> answers_;
    int splitMonths_ = 1;
    std::optional<fnd::Date> date_;
    int monthOffset_ = 0;
    std::shared_ptr<BudgetNavBarView> monthView_;
    std::shared_ptr<AccountNavBarView> totalView_;
    ChildScreenHost children_{*this};
};
