/*
 * Fills a fixed table from kTitles and kIcons, which are matched by index, under a header laid out
 * by hand. A tap passes through tableViewDidSelectRow, which moves the theme colour to the new
 * icon and then reports the title to the delegate. selectedCell_ carries the choice between calls,
 * so a cell that is configured again gets the right tint.
 */
#include "Classes/screens/home/MenuViewController.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Platform/ui/Device.h"

namespace {

// The width to which the reveal container opens the menu.
constexpr double kMenuWidth = 275;

// Taking the longer side gives the same answer in portrait and landscape.
double menuLongerScreenSide() {
    const ui::Size s = ui::Device::screenSize();
    return std::max(s.width, s.height);
}

}  // namespace

MenuViewController::MenuViewController() : TableViewController(ui::TableViewStyle::Plain) {}

void MenuViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    auto table = tableView();
    table->setSeparatorColor(ui::Color::white(0.8));
    table->setBackgroundColor(ui::Color::whiteColor());
    // Without scrolling, header and rows have to fit the screen: at most 150 + 6 * 44 = 414 high.
    // Check this when adding a row.
    table->setScrollEnabled(false);
    setClearsSelectionOnViewWillAppear(false);
    table->setTableHeaderView(makeHeader(table->frame().width));
}

std::shared_ptr<ui::View> MenuViewController::makeHeader(double width) const {
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, 150});
    header->setBackgroundColor(ui::Color::whiteColor());
    // Centred in the opened menu's width, not in the table's, which may be wider. The integer
    // division gives a whole coordinate: 179 / 2 is 89.
    auto logo = std::make_shared<ui::ImageView>(ui::Rect{static_cast<int>(kMenuWidth - 96) / 2, 10, 96, 96});
    if (auto image = ImageCache::getImage("BV96.png")) logo->setImage(*image);
    logo->setContentMode(ui::ContentMode::ScaleAspectFit);
    header->addSubview(logo);
    auto name = std::make_shared<ui::Label>(ui::Rect{(kMenuWidth - 175) / 2, 110, 175, 24}, "Brivane");
    name->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 20));
    name->setTextColor(ui::Color::black());
    name->setTextAlignment(ui::TextAlignment::Center);
    name->setBackgroundColor(ui::Color::clear());
    header->addSubview(name);
    // Ends exactly at 275, the menu's right edge. Its height of 1000 reaches far past the header's
    // 150, so that the line can run on beside the rows.
    auto edge = std::make_shared<ui::View>(ui::Rect{kMenuWidth - 0.5, 0, 0.5, 1000});
    edge->setBackgroundColor(ui::Color::white(0.7));
    header->addSubview(edge);
    return header;
}

int MenuViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(kTitles.size()); }

ui::TableViewCellPtr MenuViewController::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "Cell");
        if (!selectedBackground_) {
            selectedBackground_ = std::make_shared<ui::View>();
            selectedBackground_->setBackgroundColor(ui::Color::white(0.9375));
        }
        cell->setSelectedBackgroundView(selectedBackground_);
    }
    auto label = cell->textLabel();
    label->setText(kTitles[ip.row]);
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), menuLongerScreenSide() == 736 ? 17 : 16));
    label->setTextColor(ui::Color::black());
    if (auto image = ImageCache::getTemplateImage(kIcons[ip.row])) cell->imageView()->setImage(*image);
    // Before the first tap lock() gives null, which equals no cell here, so the icons get the
    // plain colour.
    cell->imageView()->setTintColor(cell == selectedCell_.lock() ? AppPalette::themeColor()
                                                                 : AppPalette::iconImageColor());
    cell->setSeparatorInset({0, 15, 0, 0});
    return cell;
}

double MenuViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    const double side = menuLongerScreenSide();
    // The listed sides get the taller rows; any other size, larger ones included, gets 36.
    return side == 667 || side == 736 || side == 812 ? 44 : 36;
}

void MenuViewController::tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) {
    // Greyed before the new cell is tinted, so tapping the same row twice still ends in the theme
    // colour.
    if (auto previous = selectedCell_.lock()) previous->imageView()->setTintColor(ui::Color::lightGray());
    auto cell = table.cellForRow(ip);
    // The table may give no cell; the selection is then empty, but the delegate still hears the
    // title.
    selectedCell_ = cell;
    if (cell) cell->imageView()->setTintColor(AppPalette::themeColor());
    if (delegate_) delegate_->userDidSwitchToControllerAtIndexPath(kTitles[ip.row]);
}
