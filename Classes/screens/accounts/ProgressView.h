#pragma once
// The budget bar: a strip 5 points high whose first part (light grey, from 0 to `midx`) is what is
// used and whose second part (from `midx` to `endx`, in `secondPartColor`) is what is left or what
// is overspent, with a one-point white gap where they meet. It draws what its owner hands it.
#include "Platform/ui/View.h"

class ProgressView : public ui::View {
public:
    using View::View;

    float midx() const { return midx_; }
    float endx() const { return endx_; }
    ui::Color secondPartColor() const { return secondPartColor_; }
    // A value below one point counts as 0.
    void setMidx(float x);
    void setEndx(float x);
    void setSecondPartColor(ui::Color c);

    void draw(ui::DrawingContext& g) const override;

private:
    float midx_ = 0;
    float endx_ = 0;
    ui::Color secondPartColor_ = ui::Color::clear();
};
