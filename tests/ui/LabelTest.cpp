/*
 * Checks that `sizeToFit` gives a label the size its text measures in its font while leaving its
 * origin alone.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Label.h"
#include "Platform/ui/TextMeasure.h"
#include "UiTestSupport.h"

namespace {

class LabelTest : public ScreenTest {};

TEST_F(LabelTest, SizedToFitItKeepsItsOriginAndTakesWhatItsTextMeasures) {
    ui::Label label({48, 4, 0, 0}, "\xE6\x97\xA5\xE7\x94\xA8\xE5\x93\x81");  // three ideographs, a square each
    label.setFont(ui::Font::system(10));
    label.sizeToFit();
    // Three square ideographs at 10 points make 3 * 10 = 30 of width; the line is 12 high.
    EXPECT_EQ(label.frame(), (ui::Rect{48, 4, 30, 12}));
    label.setText("iii");  // narrow letters take little room
    label.sizeToFit();
    EXPECT_LT(label.frame().width, 10);
    label.setText("Home/Rent");
    label.setFont(ui::Font::boldSystem(15));
    label.sizeToFit();
    // A lower bound, so a width rounded up still passes while one that would cut the text fails.
    EXPECT_GE(label.frame().width, ui::TextMeasure::width("Home/Rent", ui::Font::boldSystem(15)));
    EXPECT_EQ(label.naturalSize(), label.frame().size());
}

}  // namespace
