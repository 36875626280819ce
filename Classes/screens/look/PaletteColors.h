#pragma once
// The nine fixed colours of the app, read by index: rows tint their icons with the entry their
// position picks, 2 (green) and 3 (red) colour the budget bar. setUpPaletteColors fills them once at
// launch, before any screen exists.
#include <array>
#include <cstddef>

#include "Platform/ui/Geometry.h"

extern std::array<ui::Color, 9> paletteColors;

void setUpPaletteColors();

// Entry `index` (0 to 8) of the table the palette is filled from, whether or not it is filled yet.
ui::Color paletteTableColor(std::size_t index);
