/*
 * Checks how the names that screens use for images resolve, through a JSON table, to staged SVG
 * files and a flag for tinting. Three of the tests use made-up input: two load small tables from
 * temporary folders and one passes SVG texts straight to the size reader. The last test runs the
 * shipped table against the staged icons, driven by the name lists below. It compares in both
 * directions, so a name added to or removed from the table must be added to or removed from these
 * lists too.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/ImageCatalog.h"
#include "support/TestEnv.h"

namespace {

// clang-format off
// The category icon grid, in grid order.
const char* const kCategoryIcons[] = {
    "BV_Baby.png", "BV_Balloon.png", "BV_Teddy.png", "BV_FlowerPot.png", "BV_Flowers.png", "BV_Lipstick.png",
    "BV_BlackShoes.png", "BV_RedJacket.png", "BV_Ring.png", "BV_Cap.png", "BV_HandBag.png", "BV_Glasses.png",
    "BV_Jeans.png", "BV_Shorts.png", "BV_Burger.png", "BV_Pizza.png", "BV_Cash.png", "BV_Credit.png", "Dollar.png",
    "Pound.png", "Euro.png", "Yen.png", "BV_Dog.png", "BV_Cat.png", "BV_GoldFish.png", "BV_CellPhone.png",
    "BV_Computer.png", "BV_Furniture.png", "BV_MenExercise.png", "BV_WomenExercise.png", "BV_Steth.png",
    "BV_Pills.png", "BV_Cleaning.png", "BV_Santa.png", "BV_Cross.png", "BV_Hotel.png", "BV_Boat.png", "BV_Bike.png",
    "Breakfast.png", "Lunch.png", "Wine.png", "Coffee.png", "Snack.png", "Parking.png", "Book.png", "Bulb.png",
    "Movie.png", "Mac.png", "Mail.png", "PlaceHolder.png", "Music.png", "Scissor.png", "BusinessBag.png", "Cart.png",
    "Chilli.png", "DVD.png", "Repair.png", "Garbage.png", "GasPump.png", "Gift.png", "GreenBag.png", "HDTV.png",
    "Home.png", "HotFlame.png", "Lock.png", "Medical.png", "Pencil.png", "Red_Car.png", "Car.png", "Bus.png",
    "Train.png", "Taxi.png", "Ship.png", "Phone.png", "Plane.png", "Shirts.png", "Tap.png", "Internet.png",
    "Children.png", "Graduation.png", "Sports.png",
};
// The account icon grid, in grid order.
const char* const kAccountIcons[] = {
    "Bank.png", "CCard.png", "Cash.png", "Dollar.png", "Euro.png", "Pound.png", "Yen.png", "BlueHome.png",
    "rally-car.png", "student_hat.png", "MoneyBag.png", "NestEgg.png", "CheckBook.png", "Visa.png", "MasterCard.png",
    "Amex.png", "Discover.png",
};
// Menus, dashboards, toolbars and forms, drawn in their view's tint.
const char* const kTintedImages[] = {
    "menu.png", "Icon60.png", "Lock60.png", "SpeedoMeter.png", "Sigma.png", "Reports2.png", "Forecast.png",
    "Message.png", "Settings2.png", "DBWallet.png", "DBCal.png", "DBMoneyBag.png", "DBFolder.png", "DBCheckBook.png",
    "DBGroup.png", "DBPreso.png", "DBSearch.png", "HalfArrow.png", "Search.png", "Summary.png", "FamilySync.png",
    "Left.png", "Right.png", "Recurring.png", "PieChart.png", "BarChart.png", "LineChart.png", "Number.png",
    "Settings.png", "AccGear.png", "Transfer.png", "RecurTransfer.png", "FileImport.png", "NetImport.png",
    "LineDown.png", "LineRight.png", "Disclosure.png", "Swap.png", "Download.png", "Camera.png",
    // The bar symbols, button types, accessories and marks the page draws as icons.
    "SymbolAdd.png", "SymbolCompose.png", "SymbolReply.png", "SymbolAction.png", "SymbolOrganize.png",
    "SymbolBookmarks.png", "SymbolSearch.png", "SymbolRefresh.png", "SymbolStop.png", "SymbolCamera.png",
    "SymbolTrash.png", "SymbolPlay.png", "SymbolPause.png", "SymbolRewind.png", "SymbolFastForward.png",
    "SymbolInfo.png", "SymbolCheckmark.png", "SymbolContactAdd.png", "SymbolRotate.png", "SymbolPaperclip.png",
};
// Logos, marks, rings and the calendar, drawn in their own colours.
const char* const kOwnColours[] = {
    "SymbolDeleteKey.png", "BV96.png", "logo.png", "Ring_Left_White.png", "Ring_Right_White.png", "Ring_Plus_White.png", "gears_white.png",
    "Green_Transfer.png", "Green_Recur_Transfer.png", "57-download.png", "DisclosureFilled.png", "BlueArrow.png",
    "RedRing.png", "Checked.png", "Unchecked.png", "green_rect.png", "red_rect.png", "CalRingRed.png",
    "CalRingBlue.png", "CalRingGreen.png", "zel_grid_background.png",
};
// clang-format on

class ImageCatalogTest : public testenv::AppTest {
protected:
    // A resources folder holding only `table` as its image table.
    std::string resourcesWith(const std::string& table) {
        // The counter goes up before use, so the first table lands in Resources1, the next in
        // Resources2, and a test that loads several tables never reads an earlier one.
        const std::string dir = fnd::Files::join(fnd::Files::tempDir(), "Resources" + std::to_string(++folders_));
        // The folder itself is not made separately, so this call has to create both levels. The
        // checks here are EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(fnd::Files::createDirectory(fnd::Files::join(dir, "images")));
        EXPECT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(dir, "images/image-map.json"), table));
        return dir;
    }
    // gtest builds a new fixture for each test, so the numbering starts again at 1 every time and
    // is unique only within one test.
    int folders_ = 0;
};

TEST_F(ImageCatalogTest, NamesResolveToTheStagedIconInItsColour) {
    // Three entries are usable and three are faulty in one way each, so the faulty ones also show
    // that they do not spoil their neighbours.
    const auto catalog = fnd::ImageCatalog::load(resourcesWith(R"({"iconSet": "lucide-static", "color": "#34AADC",
        "images": {
          "DBWallet.png": {"icon": "wallet", "template": true},
          "RedRing.png": {"icon": "circle", "template": false, "color": "#ff3a30"},
          "menu.png": {"icon": "menu", "template": true},
          "Escape.png": {"icon": "../../etc/passwd", "template": true},
          "Red.png": {"icon": "circle", "color": "red"},
          "Bare.png": {"template": true}
        }})"));
    // The file is the icon name, then the colour in lower case without its "#": "wallet" with
    // "#34AADC" gives wallet.34aadc.svg. The second field is the entry's "template" flag.
    const fnd::CatalogImage wallet{"images/icons/wallet.34aadc.svg", true};
    // The entry's own "#ff3a30" wins over the table's "#34AADC".
    const fnd::CatalogImage redRing{"images/icons/circle.ff3a30.svg", false};
    const fnd::CatalogImage menu{"images/icons/menu.34aadc.svg", true};
    // A nullopt means the name must not resolve. Lookup respects case, and only a missing ".png"
    // is made up for, so "menu.svg" finds nothing.
    const std::pair<const char*, std::optional<fnd::CatalogImage>> cases[] = {
        {"DBWallet.png", wallet},  // the table's colour, written in lower case
        {"RedRing.png", redRing},  // its own colour
        {"menu", menu},            // found with ".png"
        {"menu.png", menu},
        {"menu.svg", std::nullopt},
        {"dbwallet.png", std::nullopt},
        {"", std::nullopt},
        {"Nothing.png", std::nullopt},
        {"Escape.png", std::nullopt},  // an icon name that is no file name of the set
        {"Red.png", std::nullopt},     // a colour that is not #rrggbb
        {"Bare.png", std::nullopt},    // no icon
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(catalog.find(name), want);
    }
    // Faulty entries are left out of the count as well: six in the table, less Escape, Red and
    // Bare, leaves three.
    EXPECT_EQ(catalog.size(), 3u);
}

TEST_F(ImageCatalogTest, AMissingOrBrokenTableIsAnEmptyCatalogue) {
    // An empty file, an "images" that is a list instead of an object, and JSON that breaks off in
    // the middle of an entry.
    for (const std::string table : {"", "{\"images\": [1, 2]}", "{\"images\": {\"A.png\": "}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(fnd::ImageCatalog::load(resourcesWith(table)).size(), 0u);
    }
    // Here even the folder is missing, which must give an empty catalogue just as a bad table
    // does.
    EXPECT_EQ(fnd::ImageCatalog::load(fnd::Files::join(fnd::Files::tempDir(), "nowhere")).size(), 0u);
}

TEST_F(ImageCatalogTest, SvgSizeIsTheRootElementsWidthAndHeight) {
    using Size = std::optional<std::pair<double, double>>;
    // Each row holds a trap: a comment before the root, "stroke-width" which ends in "width",
    // single quotes and a "px" unit, a height that belongs to a child element, and a root that is
    // not svg. The sizes are exact in binary, so comparing doubles for equality works.
    struct Case {
        const char* name;
        const char* svg;
        Size want;
    } cases[] = {
        {"icon set file",
         "<!-- @license -->\n<svg\n  class=\"x\"\n  width=\"24\"\n  height=\"24\"\n  stroke-width=\"2\"\n>",
         std::pair{24.0, 24.0}},
        {"stroke-width first", "<svg stroke-width='2' width='30px' height=\"20.5\">", std::pair{30.0, 20.5}},
        {"no height", "<svg width=\"24\"><rect height=\"3\"/></svg>", std::nullopt},
        {"not svg", "<html width=\"1\" height=\"1\">", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::ImageCatalog::svgSize(c.svg), c.want);
    }
}

// The table the app ships, against the icons the build staged into its Resources.
TEST_F(ImageCatalogTest, EveryImageTheScreensNameIsAStagedIcon) {
    const auto catalog = fnd::ImageCatalog::of(fnd::Files::resourcesDir());
    // Collects each name checked, once, even when two lists share it as they do "Dollar.png". The
    // set iterates in ascending order, so the final comparison also requires names() to be sorted
    // that way.
    std::set<std::string> named;
    // The return type is spelled out because "return {}" gives the compiler nothing to deduce
    // from. The trace ends with the lambda, which is why the callers add the name to their own
    // checks.
    auto check = [&](const char* name) -> fnd::CatalogImage {
        SCOPED_TRACE(name);
        named.insert(name);
        const auto image = catalog->find(name);
        // An unknown name and an unreadable file both end as nullopt here. A set svg therefore
        // implies a set image, which the last line relies on when it dereferences it.
        const auto svg = image ? fnd::Files::read(fnd::Files::resourcePath(image->file)) : std::nullopt;
        EXPECT_TRUE(svg) << "no staged icon";
        if (!svg) return {};
        EXPECT_EQ(fnd::ImageCatalog::svgSize(*svg), std::pair(24.0, 24.0));
        // The colour is part of the file name, so it must already be written into the drawing,
        // with no placeholder left for a surrounding colour.
        EXPECT_EQ(svg->find("currentColor"), std::string::npos);
        return *image;
    };
    // The first three lists must be flagged as templates and the last must not, so moving a name
    // between them means changing its flag in the table.
    for (const char* name : kCategoryIcons) EXPECT_TRUE(check(name).isTemplate) << name;
    for (const char* name : kAccountIcons) EXPECT_TRUE(check(name).isTemplate) << name;
    for (const char* name : kTintedImages) EXPECT_TRUE(check(name).isTemplate) << name;
    for (const char* name : kOwnColours) EXPECT_FALSE(check(name).isTemplate) << name;
    EXPECT_EQ(catalog->find("menu"), catalog->find("menu.png"));
    // Each grid shows distinct pictures; the calendar rings differ in colour only.
    for (const auto& grid : {std::vector<const char*>(std::begin(kCategoryIcons), std::end(kCategoryIcons)),
                             std::vector<const char*>(std::begin(kAccountIcons), std::end(kAccountIcons))}) {
        // A fresh set for each grid: two names sharing a file would make it smaller than the grid,
        // so the 17 account names need 17 files. The grids are not compared with each other and
        // may share pictures.
        std::set<std::string> files;
        for (const char* name : grid) files.insert(catalog->find(name)->file);
        EXPECT_EQ(files.size(), grid.size());
    }
    // The colour in the file name is what keeps the three rings apart. The extra parentheses are
    // needed because the preprocessor would otherwise split the macro's arguments at the commas
    // inside the braces.
    EXPECT_EQ((std::set{catalog->find("CalRingRed.png")->file, catalog->find("CalRingBlue.png")->file,
                        catalog->find("CalRingGreen.png")->file})
                  .size(),
              3u);
    // Nothing in the table that no screen names.
    EXPECT_EQ(catalog->names(), std::vector<std::string>(named.begin(), named.end()));
}

}  // namespace
