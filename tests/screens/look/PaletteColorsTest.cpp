/*
 * Checks that the palette table and paletteTableColor agree on the same nine colours, for indexes
 * 0 to 8.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/PaletteColors.h"

namespace {

TEST(PaletteColorsTest, NineOpaqueColoursByIndex) {
    const ui::Color expected[9] = {
        ui::Color::rgb(52, 170, 220), ui::Color::rgb(255, 149, 0),  ui::Color::rgb(40, 206, 133),
        ui::Color::rgb(255, 58, 48),  ui::Color::rgb(153, 99, 208), ui::Color::rgb(255, 200, 0),
        ui::Color::rgb(198, 67, 252), ui::Color::rgb(255, 73, 129), ui::Color::rgb(0, 122, 255),
    };
    // Filled here, so the test does not lean on an earlier one having done it.
    setUpPaletteColors();
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paletteColors[i], expected[i]);
        EXPECT_EQ(paletteTableColor(i), expected[i]);
    }
}

}  // namespace
