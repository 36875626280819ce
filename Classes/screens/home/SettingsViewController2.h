#pragma once
// The "Settings" screen: the app-wide options of the one-row Settings table in five grouped
// sections (General, Family Sync, Maintenance, Support, Misc), and the way to the lock, backup,
// Family Sync, support and about screens. Phones push it from the side menu; tablets show it in
// a popover of the home screen, where every child it opens gets the popover's size.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/foundation/Value.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/TextField.h"

class SettingsViewController2 : public ui::TableViewController,
                                public ui::TextFieldDelegate,
                                public ui::AlertViewDelegate,
                                public ChildViewControllerDelegate,
                                public ChildViewControllerDelegate2 {
public:
    static constexpr int kMonthStartTag = 106;

    SettingsViewController2();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 5; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    std::optional<ui::IndexPath> tableViewWillSelectRow(ui::TableView&, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) override;

    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // The answers of the pickers: the context tag first, then the answer. Any answer pops the picker.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    // The currency picker's answer: code, locale and name (nil values on Cancel).
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3,
                             const fnd::Value& extraParam4, const fnd::Value& extraParam5) override;

    void keyboardClicksOnOffTapped();
    void showAmountInNumbersTapped();
    void forecastRolloverTapped();

private:
    void settingShown(bool changed);
    // What a picker is opened with: its title and caption, its items, the context tag its answer
    // carries back and whether it asks for an e-mail address.
    struct PickerSetup {
        std::string screen{};
        std::string title{};
        std::string caption{};
        std::vector<std::string> items{};
        std::string context{};
        bool isEmail = false;
    };

    std::string valueForRow(ui::IndexPath ip) const;
    void openPicker(const PickerSetup& setup);
    void pushChild(std::shared_ptr<ui::ViewController> child);
    void openScreen(const std::string& name);
    void openFamilySync();
    void confirmFullReset();
    void fullReset();
    // Stores a day from 1 to 28 typed in the field; answers false (and the field says why) for another.
    bool storeMonthStart(ui::TextField& field);
    void popChild();

    std::shared_ptr<ui::Switch> keyboardClicksOnOff_;
    std::shared_ptr<ui::Switch> showAmountInNumbers_;
    std::shared_ptr<ui::Switch> forecastRollover_;
    std::shared_ptr<ui::AlertView> resetAlert_;
};
