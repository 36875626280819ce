#pragma once
// The side menu behind the phone home screen: the logo and the product name over six rows, each a
// title with a tinted icon. A tap tints the row's icon in the theme colour (the row tapped before
// turns light grey), keeps the row selected and tells the delegate the row's title.
#include <array>

#include "Classes/screens/home/MenuViewControllerDelegate.h"
#include "Platform/ui/TableViewController.h"

class MenuViewController : public ui::TableViewController {
public:
    static constexpr std::array<const char*, 6> kTitles = {"Dashboard", "Quick Summary",   "Trend & Lookback",
                                                           "Forecast",  "PDF/CSV Reports", "Settings"};
    static constexpr std::array<const char*, 6> kIcons = {"SpeedoMeter.png", "Sigma.png",   "Reports2.png",
                                                          "Forecast.png",    "Message.png", "Settings2.png"};

    MenuViewController();

    MenuViewControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(MenuViewControllerDelegate* d) { delegate_ = d; }
    // The last tapped row's cell (not retained).
    ui::TableViewCellPtr selectedCell() const { return selectedCell_.lock(); }

    void viewDidLoad() override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) override;

private:
    std::shared_ptr<ui::View> makeHeader(double width) const;

    MenuViewControllerDelegate* delegate_ = nullptr;  // not owned
    std::weak_ptr<ui::TableViewCell> selectedCell_;   // owned by the table
    std::shared_ptr<ui::View> selectedBackground_;    // shared by every row
};
