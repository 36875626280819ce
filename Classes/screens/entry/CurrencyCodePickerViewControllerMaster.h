#pragma once
// The built-in table of currencies as a picker: a tap marks a row, "Select" answers (self, NO, the
// context tag, its code, locale and unlocalised name, null), "Cancel" the same with four nulls.
// With skipDefault the device-default pseudo-currency (row 0) is left out. Its class operations
// reach the built-in table and insert a currency's row.
#include <string>

#include "Classes/ledger/core/CurrencyTable.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/TableViewController.h"

class CurrencyCodePickerViewControllerMaster : public ui::TableViewController {
public:
    static constexpr std::size_t kCurrencyCount = CurrencyTable::kCurrencyCount;
    static const std::array<BuiltInCurrency, kCurrencyCount>& builtInCurrencies() {
        return CurrencyTable::builtInCurrencies();
    }
    static void addLocaleForCurrency(const std::string& code) { CurrencyTable::addLocaleForCurrency(code); }

    CurrencyCodePickerViewControllerMaster() : TableViewController(ui::TableViewStyle::Plain) {}

    ChildViewControllerDelegate2* delegate = nullptr;  // not retained
    fnd::Value delegateContext;
    bool skipDefault = false;

    int numItems() const { return numItems_; }
    int selectedIndex() const { return selectedIndex_; }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void saveCurrency();
    void returnToPrevious();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return numItems_; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override { selectedIndex_ = ip.row; }

private:
    const BuiltInCurrency& shownRow(int row) const;
    int numItems_ = static_cast<int>(kCurrencyCount);
    int selectedIndex_ = 0;
};
