#pragma once
// The nine fixed colours of the app, read by index; filled once at launch before any screen exists.
#include <array>

#include "Platform/ui/Geometry.h"

extern std::array<ui::Color, 9> paletteColors;

void setUpPaletteColors();
