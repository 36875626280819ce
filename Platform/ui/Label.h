#pragma once
// Text on the screen: font, colour, alignment and number of lines (0: as many as needed).
#include "Platform/ui/View.h"

namespace ui {

class Label : public View {
public:
    explicit Label(Rect frame = {}, std::string text = {}) : View(frame), text_(std::move(text)) {}
    ViewKind kind() const override { return ViewKind::Label; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    Font font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);
    // Resizes the label, keeping its origin, to what its text takes on one line in the page's fonts.
    void sizeToFit();
    // Its text on one line.
    Size naturalSize() const override;
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjusts_ = on; }

    std::string displayedText() const override { return text_; }
    void describe(fnd::Value& node) const override;

private:
    std::string text_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    bool adjusts_ = false;
    Color shadowColor_;
    Size shadowOffset_{0, -1};
};

// Shared by the views that draw text.
void describeText(fnd::Value& node, const std::string& text, const Font& font, Color color, TextAlignment alignment);

}  // namespace ui
