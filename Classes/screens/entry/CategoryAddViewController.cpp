/*
 * Lets the user type a name and pick one icon, then hands both to a delegate. Loading the view
 * fills the field from the record being edited, gathers the icon names and lays out one button per
 * name, each tagged with its index in that list. The list must therefore keep its order once the
 * grid is built, because the chosen name is found again through the tag. A single ring image,
 * moved from button to button, marks the choice. Save and Cancel both end in the same delegate
 * call, and without a delegate neither has any effect.
 */
#include "Classes/screens/entry/CategoryAddViewController.h"

#include <algorithm>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// A column step is the 32-point icon plus a 14-point gap, and a row step is the icon plus 12.
constexpr double kIconSize = 32, kColumnStep = 46, kRowStep = 44;

// `width` becomes the scroll view's content width and `firstX` the left edge of each row. `wrapAt`
// is the limit that an icon plus its 14-point gap may reach but not pass.
struct GridGeometry {
    double width, firstX, wrapAt;
};

// Chooses the wide grid only on a tablet whose navigation view is wider than 320. A tablet showing
// the form in a 320-wide container gets the same grid as a phone. Without a navigation controller
// the form's own width decides.
GridGeometry gridGeometry(ui::ViewController& form) {
    auto* nav = form.navigationController();
    const double navWidth = nav ? nav->view()->bounds().width : form.view()->bounds().width;
    if (ui::Device::isTablet() && navWidth > 320) return {360, 28, 400};
    return {280, 6, 320};
}

// The grid's height on phones, by the screen's longer side.
double phoneGridHeight() {
    // Taking the longer side gives the same height whether the device is held upright or sideways.
    const ui::Size screen = ui::Device::screenSize();
    const double longer = std::max(screen.width, screen.height);
    if (longer == 736) return 552;
    if (longer == 667) return 483;
    if (longer == 568) return 384;
    return 296;
}

}  // namespace

// The list is built on the first call and shared from then on, so the returned reference stays
// valid. The delegate receives an icon's name and not its position, so reordering entries only
// moves them in the grid. Renaming or removing one means that a record holding the old name opens
// with no ring, unless the user's folder has a file of that name.
const std::vector<std::string>& CategoryAddViewController::builtInIcons() {
    static const std::vector<std::string> icons{"BV_Baby.png",
                                                "BV_Balloon.png",
                                                "BV_Teddy.png",
                                                "BV_FlowerPot.png",
                                                "BV_Flowers.png",
                                                "BV_Lipstick.png",
                                                "BV_BlackShoes.png",
                                                "BV_RedJacket.png",
                                                "BV_Ring.png",
                                                "BV_Cap.png",
                                                "BV_HandBag.png",
                                                "BV_Glasses.png",
                                                "BV_Jeans.png",
                                                "BV_Shorts.png",
                                                "BV_Burger.png",
                                                "BV_Pizza.png",
                                                "BV_Cash.png",
                                                "BV_Credit.png",
                                                "Dollar.png",
                                                "Pound.png",
                                                "Euro.png",
                                                "Yen.png",
                                                "BV_Dog.png",
                                                "BV_Cat.png",
                                                "BV_GoldFish.png",
                                                "BV_CellPhone.png",
                                                "BV_Computer.png",
                                                "BV_Furniture.png",
                                                "BV_MenExercise.png",
                                                "BV_WomenExercise.png",
                                                "BV_Steth.png",
                                                "BV_Pills.png",
                                                "BV_Cleaning.png",
                                                "BV_Santa.png",
                                                "BV_Cross.png",
                                                "BV_Hotel.png",
                                                "BV_Boat.png",
                                                "BV_Bike.png",
                                                "Breakfast.png",
                                                "Lunch.png",
                                                "Wine.png",
                                                "Coffee.png",
                                                "Snack.png",
                                                "Parking.png",
                                                "Book.png",
                                                "Bulb.png",
                                                "Movie.png",
                                                "Mac.png",
                                                "Mail.png",
                                                "PlaceHolder.png",
                                                "Music.png",
                                                "Scissor.png",
                                                "BusinessBag.png",
                                                "Cart.png",
                                                "Chilli.png",
                                                "DVD.png",
                                                "Repair.png",
                                                "Garbage.png",
                                                "GasPump.png",
                                                "Gift.png",
                                                "GreenBag.png",
                                                "HDTV.png",
                                                "Home.png",
                                                "HotFlame.png",
                                                "Lock.png",
                                                "Medical.png",
                                                "Pencil.png",
                                                "Red_Car.png",
                                                "Car.png",
                                                "Bus.png",
                                                "Train.png",
                                                "Taxi.png",
                                                "Ship.png",
                                                "Phone.png",
                                                "Plane.png",
                                                "Shirts.png",
                                                "Tap.png",
                                                "Internet.png",
                                                "Children.png",
                                                "Graduation.png",
                                                "Sports.png"};
    return icons;
}

// The user's files keep the order in which the folder listing returns them.
std::vector<std::string> CategoryAddViewController::iconList() {
    std::vector<std::string> icons;
    const std::string dir = Utilities::theIconsDir();
    for (const auto& name : fnd::Files::list(dir))
        if (name.find("@2x.") == std::string::npos && !fnd::Files::isDirectory(fnd::Files::join(dir, name)))
            icons.push_back(name);
    // The search covers everything gathered so far, so a user's file with a built-in name appears
    // once, at the user's position.
    for (const auto& name : builtInIcons())
        if (std::find(icons.begin(), icons.end(), name) == icons.end()) icons.push_back(name);
    return icons;
}

// Ties the layout's named views to the members. `viewDidLoad` uses all five without a null check,
// so the layout must supply each of these names.
CategoryAddViewController::CategoryAddViewController() : ViewController(ui::Layout::forDevice("CategoryAddView")) {
    outlet("textField", textField_);
    outlet("label", label_);
    outlet("assignIconCaption", assignIconCaption_);
    outlet("scrollView", scrollView_);
    outlet("innerView", innerView_);
}

// `cat` or `subCat` must be set before the view loads, as the field and the ring are filled from
// them only here. Saving reads them again to tell the delegate which record was edited.
void CategoryAddViewController::viewDidLoad() {
    textField_->setMaxLength(TypingBounds::kName);
    ScreenLook::tintNavigationBar(*this);
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [this](ui::BarButtonItem&) { cancelAndReturn(); }));
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { addAndReturn(); }));
    // Must come before `buildGrid`, which makes its buttons from this list.
    allIcons_ = iconList();
    Theme::customizeFormView(*this, innerView_.get());

    // Stays empty when a new record is being added, so the grid opens with no icon ringed.
    std::string chosen;
    if (subCat) {
        textField_->setText(subCat->name);
        chosen = subCat->icon;
    } else if (cat) {
        textField_->setText(cat->name);
        chosen = cat->icon;
    }
    textField_->setDelegate(this);
    textField_->setClearsOnBeginEditing(false);
    textField_->setAutocapitalizationType(ui::AutocapitalizationType::Words);
    textField_->setTextAlignment(ui::TextAlignment::Center);
    textField_->setFont(ui::Font::system(14));
    label_->setText(L("Name"));
    assignIconCaption_->setText(L("Assign icon"));
    for (auto* caption : {label_.get(), assignIconCaption_.get()}) {
        caption->setFont(ui::Font::system(15));
        caption->setTextColor(ui::Color::gray());
    }

    // The ring has to exist before `buildGrid` runs, since that call may place it at once. It
    // stays hidden until an icon is chosen.
    redRing_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 38, 38});
    if (auto image = ImageCache::getImage("RedRing.png")) redRing_->setImage(*image);
    redRing_->setHidden(true);
    scrollView_->addSubview(redRing_);
    buildGrid(chosen);
}

// Places the buttons row by row from the top left. It runs once per load and takes its
// measurements then, so a later change of width does not rearrange the grid.
void CategoryAddViewController::buildGrid(const std::string& chosen) {
    const GridGeometry grid = gridGeometry(*this);
    double x = grid.firstX, y = 6;
    for (std::size_t i = 0; i < allIcons_.size(); ++i) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::System, ui::Rect{x, y, kIconSize, kIconSize});
        // A name whose image can't be loaded still gets its button and its place, which keeps tags
        // and list positions in step.
        if (auto image = ImageCache::getTemplateImage(allIcons_[i])) button->setImage(*image);
        button->setTintColor(AppPalette::iconColor());
        button->setTag(static_cast<int>(i));
        button->setAccessibilityLabel(allIcons_[i]);
        button->setBackgroundColor(ui::Color::clear());
        button->addTarget([this](ui::Control& c) { buttonTapped(static_cast<ui::Button&>(c)); });
        scrollView_->addSubview(button);
        // If the record's icon is not in the list, nothing is ringed, and saving without a tap
        // passes no icon.
        if (allIcons_[i] == chosen) ring(*button);
        x += kColumnStep;
        // Tests whether the next icon would fit. On the narrow grid, icons start at 6, 52, 98,
        // 144, 190 and 236; the next would start at 282, and 282 + 32 + 14 = 328 passes 320, so a
        // row holds six. The wide grid holds eight, the last at 350.
        if (x + kIconSize + 14 > grid.wrapAt) {
            x = grid.firstX;
            y += kRowStep;
        }
    }
    // After a full last row, `y` has already moved on, so only a partly filled row needs one more
    // step. With 81 icons in rows of six, the last three sit at y = 578, so `end` is 622 and the
    // content height 666. With 12 icons, `end` is 94.
    const double end = x == grid.firstX ? y : y + kRowStep;
    scrollView_->setContentSize({grid.width, end + (allIcons_.empty() ? 50 : kRowStep)});
    // Only the visible frame is changed here; on a tablet the height from the layout is kept.
    if (!ui::Device::isTablet()) {
        ui::Rect frame = scrollView_->frame();
        frame.height = phoneGridHeight();
        scrollView_->setFrame(frame);
    }
}

// The ring is 38 points wide, so moving it 3 up and left centres it on a 32-point icon: a button
// at (6, 6) puts it at (3, 3). The button is kept as a plain pointer and stays usable only while
// the scroll view holds it.
void CategoryAddViewController::ring(ui::Button& button) {
    const ui::Rect f = button.frame();
    redRing_->setFrame({f.x - 3, f.y - 3, 38, 38});
    redRing_->setHidden(false);
    currentSelection_ = &button;
}

// Tapping the ringed icon again leaves it chosen, so a choice can be changed but not cleared.
void CategoryAddViewController::buttonTapped(ui::Button& button) {
    if (currentSelection_ == &button) return;
    ring(button);
}

// Turns the ringed button's tag back into a name. A negative tag would become a huge index in the
// cast and so fail the range test, giving nullopt.
std::optional<std::string> CategoryAddViewController::chosenIcon() const {
    if (!currentSelection_) return std::nullopt;
    const auto index = static_cast<std::size_t>(currentSelection_->tag());
    return index < allIcons_.size() ? std::optional(allIcons_[index]) : std::nullopt;
}

bool CategoryAddViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Does nothing, and keeps the form open, when the sync check refuses, the name is empty or there
// is no delegate. The name is not trimmed, so one made of spaces is passed on.
void CategoryAddViewController::addAndReturn() {
    if (!SyncServer::primaryOpOkayForSync()) return;
    if (textField_->text().empty() || !delegate) return;
    // At most one record pointer is set, and a subcategory hides a category that is also present.
    // The pointers lead into this form's own members, so the delegate must copy what it needs
    // beyond the form's life.
    delegate->categoryAddViewControllerDone(*this, textField_->text(), chosenIcon(),
                                            subCat ? nullptr
                                            : cat  ? &*cat
                                                   : nullptr,
                                            subCat ? &*subCat : nullptr);
}

// The missing name is what tells the delegate of a cancel, since Save never sends an empty one. No
// sync check is made here, so leaving is possible even when saving is refused.
void CategoryAddViewController::cancelAndReturn() {
    if (delegate) delegate->categoryAddViewControllerDone(*this, std::nullopt, std::nullopt, nullptr, nullptr);
}

// The Return key gives up the keyboard focus and does not save.
bool CategoryAddViewController::textFieldShouldReturn(ui::TextField& field) { return field.resignFirstResponder(); }
