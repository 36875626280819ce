/*
 * Shows a single row with a two-way switch for the budget view and stores the choice in Settings.
 * The switch is created when the view loads, before any row is built, and is then placed into the
 * cell. A tap writes the setting at once and explains the effect in an alert; there is no separate
 * save step.
 */
#include "Classes/screens/accounts/BudgetOptions.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"

namespace {

// The width the row's content is centred in.
double contentWidth() {
    const ui::Size screen = ui::Device::screenSize();
    // The longer side is the same in either orientation, so 375 by 667 and 667 by 375 both give
    // 375. The result is the upright width of the phone, and sizes not listed fall back to 320.
    const double longer = std::max(screen.width, screen.height);
    if (ui::Device::isTablet()) return 320;
    if (longer == 736) return 414;
    if (longer == 667 || screen.height == 812) return 375;
    return 320;
}

}  // namespace

void BudgetOptions::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Budget Options"));
    control_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("Current Cycle"), L("Monthly")});
    control_->setOutletName("budgetViewSegmentedControl");
    // Only a stored Y selects Monthly; any other text selects Current Cycle.
    const bool monthly =
        Utilities::getSingleValueFromSql("SELECT showMonthlyBudgetView FROM Settings;", "Couldn't get view") == "Y";
    // Selected before the target is added, so showing the stored choice can't write it back or
    // raise the alert.
    control_->setSelectedSegmentIndex(monthly ? 1 : 0);
    control_->addTarget([this](ui::View&) { budgetViewSegmentedControlTapped(); }, ui::ControlEvent::ValueChanged);
    Theme::customizeTableView(*this);
}

ui::TableViewCellPtr BudgetOptions::tableViewCellForRow(ui::TableView&, ui::IndexPath) {
    // The cell is built afresh on each call, while the switch is one shared view: adding it to the
    // new cell takes it out of the old one and keeps its selection.
    auto cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "BudgetOptionsCell");
    cell->setSelectionStyle(ui::SelectionStyle::None);
    const double width = contentWidth();
    auto label = std::make_shared<ui::Label>(ui::Rect{(width - 280) / 2, 0, 280, 35}, L("Budget View"));
    label->setFont(ui::Font::system(16));
    label->setTextColor(ui::Color::black());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(2);
    label->setBackgroundColor(ui::Color::clear());
    cell->contentView()->addSubview(label);
    // Label and switch are centred separately in the same width: at 375 the label starts at x 47.5
    // and the switch at 77.5.
    control_->setFrame({(width - 220) / 2, 30, 220, 29});
    cell->contentView()->addSubview(control_);
    return cell;
}

void BudgetOptions::budgetViewSegmentedControlTapped() {
    // Index 1 has to remain Monthly, as the loading code maps Y to that same position.
    Utilities::runSql(
        fnd::sql("UPDATE Settings SET showMonthlyBudgetView = %@;", control_->selectedSegmentIndex() == 1 ? "Y" : "N"),
        "Couldn't set showMonthlyView");
    ui::AlertView::make(
        L("Budget View Changed"),
        L("The new view will take effect next time the Budget screen is entered from the Home screen.\n\nCurrent "
          "Cycle view shows budget, expense and available amounts in the current budget cycle for each "
          "category.\n\nMonthly view shows the budget, expense and available amounts for the monthly period. The "
          "budget amount is proportionally calculated for the monthly period when the budget cycle is not monthly. "
          "This view also allows navigation between past and future months.\n\nNote that the available amount is "
          "calculated differently depending on the view."),
        nullptr, L("OK"), {})
        ->show();
}
