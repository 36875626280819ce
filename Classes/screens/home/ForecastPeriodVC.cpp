/*
 * Shows the entries of one forecast cycle as a plain table, using values its opener has already
 * computed. periodTitle must be set before the view loads, because viewDidLoad copies it once into
 * the title view, while items is read again whenever a row is asked for. Nothing is projected or
 * summed here.
 */
#include "Classes/screens/home/ForecastPeriodVC.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/FCCell.h"
#include "Classes/screens/home/ForecastProjection.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/ui/Device.h"

namespace {

constexpr std::size_t kNotesShown = 25;

}  // namespace

ForecastPeriodVC::ForecastPeriodVC() : TableViewController(ui::TableViewStyle::Plain) {}

void ForecastPeriodVC::viewDidLoad() {
    TableViewController::viewDidLoad();
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(periodTitle);
    titleView_->label2()->setText(L("Forecast"));
    navigationItem().setTitleView(titleView_);
}

bool ForecastPeriodVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

std::string ForecastPeriodVC::detailLine(const Forecast& entry) {
    return fnd::format("%@ %@", Utilities::getLocaleDateFromDate(entry.date),
                       fnd::firstCharacters(entry.notes, kNotesShown));
}

double ForecastPeriodVC::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 41;
}

ui::TableViewCellPtr ForecastPeriodVC::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    // The cast gives null when no cell waits for reuse or when it is not an FCCell, and a new one
    // is made in either case.
    auto cell = std::dynamic_pointer_cast<FCCell>(table.dequeueReusableCell("ForecastPeriodCell"));
    if (!cell) {
        cell = std::make_shared<FCCell>("ForecastPeriodCell");
        cell->setSelectionStyle(ui::SelectionStyle::None);
    }
    // A row outside items hands back the cell without filling it, so the indexing below stays in
    // range.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= items.size()) return cell;
    const Forecast& entry = items[static_cast<std::size_t>(ip.row)];
    cell->label1()->setText(entry.description);
    cell->label2()->setText(BVAppSettings::getPrintStringForAmount(entry.amount));
    // The colour is set on every pass, because a reused cell may still carry the colour of the
    // other side from its previous row.
    cell->label2()->setTextColor(ForecastProjection::isOutgoing(entry.type) ? AppPalette::themeColor2()
                                                                            : AppPalette::themeColor());
    cell->label3()->setText(detailLine(entry));
    cell->label4()->setText(BVAppSettings::getPrintStringForAmount(entry.balance));
    return cell;
}
