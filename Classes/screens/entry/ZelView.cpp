/*
 * Builds the month calendar and keeps its parts aligned. The constructor lays out the weekday
 * header, then a content view holding the grid and the table. From then on the grid's frame drives
 * the table: the frame observer calls placeTableBelowGrid. Where the week is centred,
 * layoutSubviews shifts labels and grid together when the width changes, and month moves are
 * passed on to the delegate unless a slide is running.
 */
#include "Classes/screens/entry/ZelView.h"

#include <stdexcept>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/ui/Device.h"

namespace {

constexpr double kHeaderHeight = 20;
constexpr double kSpaceBelowTable = 88;
constexpr double kWeekWidth = 320;

// Tablets and phones of at least 568 points centre the week in the width; smaller phones start it
// at the left and show only the weekdays that fit.
bool centresWeek() {
    const ui::Size screen = ui::Device::screenSize();
    return ui::Device::isTablet() || std::max(screen.width, screen.height) >= 568;
}

}  // namespace

ZelView::ZelView(ui::Rect frame, ZelViewDelegate* delegate, std::shared_ptr<ZelLogic> logic)
    : View(frame), delegate_(delegate), logic_(std::move(logic)) {
    // Checked before anything else in the body, since the code below reads logic_ and hands both
    // on to the grid.
    if (!delegate_ || !logic_)
        throw std::invalid_argument(
            "Incomplete initializer: ZelView must be initialized with a delegate and a ZelLogic. Use the "
            "initWithFrame:delegate:logic: method.");
    setAutoresizesSubviews(true);
    const double width = frame.width;
    centred_ = centresWeek();
    const bool centred = centred_;
    const double offset = centred ? (width - kWeekWidth) / 2 : 0;

    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, kHeaderHeight});
    header->setBackgroundColor(iOS7Theme::navigationBarBGColor().value_or(ui::Color::clear()));
    header->setAutoresizingMask(ui::FlexibleWidth);
    const auto symbols = Utilities::getShortWeekdaySymbols();
    const double limit = centred ? kWeekWidth : width;
    // A label is made for each column whose left edge lies inside the limit. With 320 the last is
    // k = 6 at 276, as k = 7 would start at 322, which gives seven labels.
    for (int k = 0; width > 0 && ZelTileView::kWidth * k < limit; ++k) {
        auto label = std::make_shared<ui::Label>(
            ui::Rect{offset + ZelTileView::kWidth * k, 0, ZelTileView::kWidth, kHeaderHeight});
        label->setBackgroundColor(ui::Color::clear());
        label->setFont(ui::Font::named(AppPalette::systemFontNameMedium(), 12));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setTextColor(ui::Color{0.3, 0.3, 0.3, 1});
        // firstWeekday counts from 1 and the symbols from 0. A first weekday of 2 gives symbol 1
        // for k = 0 and wraps to 7 % 7 = 0 for k = 6.
        const std::size_t symbol = static_cast<std::size_t>((logic_->firstWeekday() - 1 + k) % 7);
        if (symbol < symbols.size()) label->setText(symbols[symbol]);
        header->addSubview(label);
        weekdayLabels_.push_back(label);
    }
    addSubview(header);

    contentView_ = std::make_shared<ui::View>(ui::Rect{0, kHeaderHeight, width, frame.height - kHeaderHeight});
    contentView_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    gridView_ =
        std::make_shared<ZelGridView>(ui::Rect{offset, 0, ZelGridView::kWidth, frame.height}, logic_, delegate_);
    tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, width, 0}, ui::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    contentView_->addSubview(gridView_);
    contentView_->addSubview(tableView_);
    addSubview(contentView_);
    // The observer reads the grid, the table and the content view, so it is set once all three
    // exist. The direct call below places the table even if sizeToFit leaves the frame as it was.
    gridView_->setFrameObserver([this] { placeTableBelowGrid(); });
    gridView_->sizeToFit();
    placeTableBelowGrid();
}

void ZelView::layoutSubviews() {
    if (!centred_) return;
    // A width of 768 gives an offset of 224, so the second label goes to 270. Frames already in
    // place are not set again.
    const double offset = (frame().width - kWeekWidth) / 2;
    for (std::size_t k = 0; k < weekdayLabels_.size(); ++k) {
        const ui::Rect f = weekdayLabels_[k]->frame();
        const ui::Rect placed{offset + ZelTileView::kWidth * static_cast<double>(k), f.y, f.width, f.height};
        if (f != placed) weekdayLabels_[k]->setFrame(placed);
    }
    const ui::Rect g = gridView_->frame();
    if (g.x != offset) gridView_->setFrame({offset, g.y, g.width, g.height});
}

void ZelView::placeTableBelowGrid() {
    const double bottom = gridView_->frame().y + gridView_->frame().height;
    const ui::Rect t = tableView_->frame();
    // The table takes what is left below the grid: with a content height of 400 and a grid ending
    // at 221, 400 - 221 - 88 = 91. A tall grid would make this negative, so it stops at zero.
    tableView_->setFrame(
        {t.x, bottom, t.width, std::max(0.0, contentView_->frame().height - bottom - kSpaceBelowTable)});
}

void ZelView::showPreviousMonth() {
    // This only asks the owner; the grid moves when slideUp or slideDown is called.
    if (!isSliding()) delegate_->showPreviousMonth();
}

void ZelView::showFollowingMonth() {
    if (!isSliding()) delegate_->showFollowingMonth();
}
