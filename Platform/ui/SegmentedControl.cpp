#include "Platform/ui/SegmentedControl.h"

#include <cmath>

#include "Platform/ui/TextMeasure.h"

namespace ui {

Size SegmentedControl::naturalSize() const {
    if (items_.empty()) return {};
    // The page draws the titles at 13 points with 14 points on either side.
    const Font font = Font::system(13);
    double widest = 0;
    for (const auto& title : items_) widest = std::max(widest, std::ceil(TextMeasure::width(title, font)));
    return {static_cast<double>(items_.size()) * (widest + 28), 29};
}

}  // namespace ui
