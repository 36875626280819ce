#include <gtest/gtest.h>

#include "Platform/ui/Label.h"
#include "UiTestSupport.h"

namespace {

class LabelTest : public ScreenTest {};

TEST_F(LabelTest, SizedToFitItKeepsItsOriginAndGrowsWithItsCharacters) {
    ui::Label label({48, 4, 0, 0}, "Groceries");
    label.setFont(ui::Font::system(10));
    label.sizeToFit();
    EXPECT_EQ(label.frame(), (ui::Rect{48, 4, 54, 12}));
    label.setText("Caf\xC3\xA9");  // four characters in five bytes
    label.sizeToFit();
    EXPECT_EQ(label.frame().width, 24);
}

}  // namespace
