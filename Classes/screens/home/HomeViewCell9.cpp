/*
 * Builds two matching tiles in one table row and places them from one of three fixed frame tables.
 * The constructor creates and styles the views, and layoutSubviews picks the table by the device's
 * screen height, not by the cell's own size. The only layout state is the flag that lowers the
 * right caption.
 */
#include "Classes/screens/home/HomeViewCell9.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Platform/ui/Device.h"

namespace {

std::shared_ptr<ui::Label> makeHomeRowLabel(ui::Font font, ui::Color color) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

std::shared_ptr<ui::ImageView> makeIcon() {
    auto icon = std::make_shared<ui::ImageView>();
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    return icon;
}

std::shared_ptr<ui::ImageView> makeDisclosureArrow() {
    auto arrow = makeIcon();
    // A template image is drawn in the view's tint color, which is how the arrow takes the theme
    // color. If the image cannot be had, the arrow's view stays empty but still gets its frame.
    if (auto image = ImageCache::getTemplateImage("HalfArrow.png")) arrow->setImage(*image);
    arrow->setTintColor(AppPalette::themeColor());
    return arrow;
}

// Frames by screen height: 667 and 812, 736, and every other height.
struct Frames {
    // framesFor fills these by position, so their order must match its tables: all these members
    // are of one type, and a swap would compile and misplace views.
    ui::Rect imageView2, imageView22, label1, label11, label2, label22, label4, label44, leftArrow, rightArrow;
    // Replaces only the y of label11; in each table it is 11 points lower than the normal one,
    // such as 18 instead of 7.
    double label11PushedY;
};

const Frames& framesFor(double height) {
    // In each table the right tile's icon and labels repeat the left ones, shifted by 185 points
    // here, 207 in the large table and 155 in the small one. The arrows are set separately, with
    // shifts of 183, 205 and 160. To move one tile's content, move its twin too or the tiles stop
    // matching.
    static const Frames medium{{15, 16, 28, 28},
                               {200, 16, 28, 28},
                               {55, 7, 108, 20},
                               {240, 7, 108, 20},
                               {55, 26, 108, 20},
                               {240, 26, 108, 20},
                               {55, 45, 98, 10},
                               {240, 45, 98, 10},
                               {157, 20, 18, 18},
                               {340, 20, 18, 18},
                               18};
    static const Frames large{{30, 18, 28, 28},
                              {237, 18, 28, 28},
                              {70, 6, 108, 20},
                              {277, 6, 108, 20},
                              {70, 24, 128, 20},
                              {277, 24, 128, 20},
                              {70, 42, 98, 12},
                              {277, 42, 98, 12},
                              {167, 21, 18, 18},
                              {372, 21, 18, 18},
                              17};
    static const Frames small{{15, 10, 28, 28},
                              {170, 10, 28, 28},
                              {55, 1, 108, 20},
                              {210, 1, 108, 20},
                              {55, 20, 108, 20},
                              {210, 20, 108, 20},
                              {55, 39, 98, 10},
                              {210, 39, 98, 10},
                              {132, 14, 18, 18},
                              {292, 14, 18, 18},
                              12};
    // Heights are compared exactly, so a height of 896, for instance, gets the small table, whose
    // right tile ends at x 318.
    if (height == 667 || height == 812) return medium;
    if (height == 736) return large;
    return small;
}

}  // namespace

HomeViewCell9::HomeViewCell9(std::string reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, std::move(reuseIdentifier)) {
    // Both tiles use the same three fonts, which keeps caption, figure and second line alike on
    // the left and right.
    const ui::Font caption = ui::Font::named(AppPalette::systemFontNameMedium(), 14);
    const ui::Font figure = ui::Font::named("GoogleSansText-Bold", 16);
    const ui::Font second = ui::Font::named(AppPalette::systemFontNameRegular(), 9);
    label1 = makeHomeRowLabel(caption, ui::Color::darkGray());
    label2 = makeHomeRowLabel(figure, ui::Color::black());
    label4 = makeHomeRowLabel(second, ui::Color::lightGray());
    imageView2 = makeIcon();
    leftArrow_ = makeDisclosureArrow();
    label11 = makeHomeRowLabel(caption, ui::Color::darkGray());
    label22 = makeHomeRowLabel(figure, ui::Color::black());
    label44 = makeHomeRowLabel(second, ui::Color::lightGray());
    imageView22 = makeIcon();
    rightArrow_ = makeDisclosureArrow();
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             label1, label2, label4, imageView2, leftArrow_, label11, label22, label44, imageView22, rightArrow_})
        contentView()->addSubview(v);
}

// Lays out at once, so the caption moves without waiting for the next layout pass. The flag stays
// set until changed, so a cell reused for another row needs it set again, to false as well as to
// true.
void HomeViewCell9::setPushDownLabel11(bool on) {
    pushDownLabel11_ = on;
    layoutSubviews();
}

void HomeViewCell9::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Frames& f = framesFor(ui::Device::portraitScreenSize(ui::Device::kind()).height);
    imageView2->setFrame(f.imageView2);
    imageView22->setFrame(f.imageView22);
    label1->setFrame(f.label1);
    // A copy, because the table is constant and shared by all cells; the lowered y applies to this
    // cell only.
    ui::Rect right = f.label11;
    if (pushDownLabel11_) right.y = f.label11PushedY;
    label11->setFrame(right);
    label2->setFrame(f.label2);
    label22->setFrame(f.label22);
    label4->setFrame(f.label4);
    label44->setFrame(f.label44);
    leftArrow_->setFrame(f.leftArrow);
    rightArrow_->setFrame(f.rightArrow);
}
