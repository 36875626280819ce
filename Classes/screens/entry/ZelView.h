#pragma once
// The month calendar: a narrow header naming the weekdays (from the locale's first weekday), the
// grid of the month below it, and under the grid a plain table that follows the grid's height. The
// owner moves the logic and asks the view to slide; the view reports month moves and selected days
// through its delegate.
#include <memory>
#include <optional>
#include <vector>

#include "Classes/screens/entry/ZelGridView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"

class ZelView : public ui::View {
public:
    // Throws std::invalid_argument without a delegate or a logic.
    ZelView(ui::Rect frame, ZelViewDelegate* delegate, std::shared_ptr<ZelLogic> logic);

    const std::shared_ptr<ZelGridView>& gridView() const { return gridView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<ui::Label>>& weekdayLabels() const { return weekdayLabels_; }

    void slideUp() { gridView_->slideUp(); }
    void slideDown() { gridView_->slideDown(); }
    void jumpToSelectedMonth() { gridView_->jumpToSelectedMonth(); }
    void selectTodayIfVisible() { gridView_->selectTodayIfVisible(); }
    void markTilesForDates(const std::vector<TileInfo>& marks) { gridView_->markTilesForDates(marks); }
    std::optional<ZelDate> selectedDate() const { return gridView_->selectedDate(); }
    bool isSliding() const { return gridView_->transitioning(); }
    // Month moves asked by the calendar itself; ignored while a slide runs.
    void showPreviousMonth();
    void showFollowingMonth();

    // Keeps the week centred in the width where it is centred (the width follows a tablet's pane).
    void layoutSubviews() override;

private:
    void placeTableBelowGrid();

    ZelViewDelegate* delegate_;  // not retained
    std::shared_ptr<ZelLogic> logic_;
    bool centred_ = false;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ZelGridView> gridView_;
    std::shared_ptr<ui::TableView> tableView_;
    std::vector<std::shared_ptr<ui::Label>> weekdayLabels_;
};
