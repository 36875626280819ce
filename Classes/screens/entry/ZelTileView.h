#pragma once
// One day of the month calendar, 46 by 44 points: its number (white on a pink disc when selected,
// red for today, grey for a day of a neighbouring month) and the ring of its mark. Touches on it go
// to its grid. Its accessibility label is its date ("month/day/year").
#include <functional>
#include <optional>

#include "Classes/screens/entry/ZelDate.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/View.h"

class ZelTileView : public ui::View {
public:
    enum Type { Plain = 0, AdjacentMonth = 1, Today = 2 };
    static constexpr double kWidth = 46;
    static constexpr double kHeight = 44;

    explicit ZelTileView(ui::Rect frame);

    void resetState();
    const std::optional<ZelDate>& date() const { return date_; }
    void setDate(ZelDate date);
    int type() const { return type_; }
    void setType(int type);
    bool isToday() const { return type_ == Today; }
    bool belongsToAdjacentMonth() const { return type_ == AdjacentMonth; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isMarked() const { return marked_; }
    void setMarked(bool marked) { marked_ = marked; }
    int tileRingColor() const { return tileRingColor_; }
    // A plain setter: the owner marks tiles that are about to be drawn anyway.
    void setTileRingColor(int color) { tileRingColor_ = color; }

    // The grid's touch handling: a tap, and the moves of a finger dragged from this tile.
    struct Touches {
        std::function<void(ZelTileView&)> tapped;
        std::function<void(ZelTileView&, ui::Point translation, ui::GestureState)> dragged;
    };
    void setTouches(Touches touches) { touches_ = std::move(touches); }

    bool tap() override;
    void draw(ui::DrawingContext& g) const override;

private:
    void grow(bool larger);

    ui::Point origin_;
    std::optional<ZelDate> date_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool marked_ = false;
    int type_ = Plain;
    int tileRingColor_ = 0;
    Touches touches_;
};
