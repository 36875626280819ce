#pragma once
// "Import Options": the number of leading name characters (0 to 32) by which a saved review and the
// statement parsers decide which transactions are alike (Settings.importMatchLength).
#include <memory>
#include <optional>
#include <string>

#include "Platform/ui/TableViewController.h"
#include "Platform/ui/TextField.h"

class ImportOptions : public ui::TableViewController, public ui::TextFieldDelegate {
public:
    static constexpr int kFieldTag = 101;

    explicit ImportOptions(ui::TableViewStyle style = ui::TableViewStyle::Grouped) : TableViewController(style) {}

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;

    bool textFieldShouldReturn(ui::TextField& field) override;
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;

private:
    std::shared_ptr<ui::TextField> field_;
};
