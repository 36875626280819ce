/*
 * Holds the fixed colour table as 0 to 255 components and copies it into paletteColors, scaled to
 * 0 to 1; a component of 255 becomes 1.0, and alpha is always 1.
 */
#include "Classes/screens/look/PaletteColors.h"

std::array<ui::Color, 9> paletteColors{};

namespace {
constexpr float kPalette[9][3] = {
    {52, 170, 220}, {255, 149, 0},  {40, 206, 133}, {255, 58, 48}, {153, 99, 208},
    {255, 200, 0},  {198, 67, 252}, {255, 73, 129}, {0, 122, 255},
};
}  // namespace

ui::Color paletteTableColor(std::size_t index) {
    const float* rgb = kPalette[index];
    return ui::Color{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1.0};
}

void setUpPaletteColors() {
    for (std::size_t i = 0; i < paletteColors.size(); ++i) paletteColors[i] = paletteTableColor(i);
}
