#pragma once
// The grid of the month calendar: two month views, one in front and one behind for the change of
// month. A slide shows the logic's month in the back view, moves it into place over half a second
// (a week both months share moves as one row) and swaps the two; day 1 of the new month is then
// selected. Taps and drags on tiles select days; a day of a neighbouring month asks the delegate
// for that month.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Classes/screens/entry/TileInfo.h"
#include "Classes/screens/entry/ZelLogic.h"
#include "Classes/screens/entry/ZelMonthView.h"
#include "Classes/screens/entry/ZelViewDelegate.h"
#include "Platform/foundation/RunLoop.h"

class ZelGridView : public ui::View {
public:
    static constexpr double kWidth = 322;  // 7 tiles of 46
    static constexpr double kSlideSeconds = 0.5;

    ZelGridView(ui::Rect frame, std::shared_ptr<ZelLogic> logic, ZelViewDelegate* delegate);
    ~ZelGridView() override;

    // After the logic advanced, after it retreated, and without animation.
    void slideUp();
    void slideDown();
    void jumpToSelectedMonth();
    void selectTodayIfVisible();
    void markTilesForDates(const std::vector<TileInfo>& marks);
    std::optional<ZelDate> selectedDate() const;
    void sizeToFit();
    bool transitioning() const { return transitioning_; }

    void setSelectedTile(const std::shared_ptr<ZelTileView>& tile);
    void setHighlightedTile(const std::shared_ptr<ZelTileView>& tile);
    const std::shared_ptr<ZelTileView>& selectedTile() const { return selectedTile_; }
    const std::shared_ptr<ZelTileView>& highlightedTile() const { return highlightedTile_; }
    const std::shared_ptr<ZelMonthView>& frontMonthView() const { return frontMonthView_; }
    const std::shared_ptr<ZelMonthView>& backMonthView() const { return backMonthView_; }

    // Touches at a point of the grid: a finger down or moving, and lifted.
    void touchMoved(ui::Point point);
    void touchEnded(ui::Point point);

    // Told after every change of the grid's frame (the calendar view keeps its table below it).
    void setFrameObserver(std::function<void()> observer) { frameObserver_ = std::move(observer); }

    void draw(ui::DrawingContext& g) const override;

private:
    enum class Slide { None, Up, Down };
    void slide(Slide direction);
    void animateStep();
    void finishSlide();
    void setGridHeight(double height);
    void connectTouches(ZelMonthView& monthView);
    std::shared_ptr<ZelTileView> tileAt(ui::Point point) const;

    std::shared_ptr<ZelLogic> logic_;
    ZelViewDelegate* delegate_;  // not retained
    std::shared_ptr<ZelMonthView> frontMonthView_, backMonthView_;
    std::shared_ptr<ZelTileView> selectedTile_, highlightedTile_;
    bool transitioning_ = false;
    std::function<void()> frameObserver_;

    // The slide running: where the outgoing and the incoming month views and the grid's height go.
    struct Motion {
        double startTime = 0;
        double outgoingFrom = 0, outgoingTo = 0;
        double incomingFrom = 0;
        double heightFrom = 0, heightTo = 0;
    };
    Motion motion_;
    fnd::TimerRef timer_;
};
