/*
 * Answers the navigation colours, tintable icons and device-sized fonts that screens share. Each
 * icon getter goes through templateImageNamed, which fetches from ImageCache and marks the result
 * as a template. Each line-level getter goes through lineFont, which chooses between two point
 * sizes by device kind. No state is kept here, so the calls can come in any order.
 */
#include "Classes/screens/look/iOS7Theme.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Platform/ui/Device.h"

namespace {

// The regular face at `larger` points on larger phones, else at `smaller`.
ui::Font lineFont(double larger, double smaller) {
    // Only the LargePhone kind takes the first size: lineFont(16, 15) gives 16 points there and 15
    // on every other kind.
    return ui::Font::named(AppPalette::systemFontNameRegular(),
                           ui::Device::kind() == ui::DeviceKind::LargePhone ? larger : smaller);
}

}  // namespace

std::optional<ui::Color> iOS7Theme::navigationBarBGColor() { return std::nullopt; }

ui::Color iOS7Theme::navigationBarTextColor() { return ui::Color::black(); }

ui::Color iOS7Theme::navigationBarTintColor() { return paletteTableColor(0); }

std::optional<ui::Image> iOS7Theme::templateImageNamed(const std::string& name) {
    auto image = ImageCache::getImage(name);
    // A missing image is not dereferenced; its empty optional passes straight to the caller.
    if (image) *image = image->asTemplate();
    return image;
}

std::optional<ui::Image> iOS7Theme::appRingLeftImage() { return templateImageNamed("Left.png"); }
std::optional<ui::Image> iOS7Theme::appRingRightImage() { return templateImageNamed("Right.png"); }
std::optional<ui::Image> iOS7Theme::getRecurringIcon() { return templateImageNamed("Recurring.png"); }
std::optional<ui::Image> iOS7Theme::getPieChartIcon() { return templateImageNamed("PieChart.png"); }
std::optional<ui::Image> iOS7Theme::getBarChartIcon() { return templateImageNamed("BarChart.png"); }
std::optional<ui::Image> iOS7Theme::getSettingsIcon() { return templateImageNamed("Settings.png"); }
std::optional<ui::Image> iOS7Theme::getTransferIcon() { return templateImageNamed("Transfer.png"); }
std::optional<ui::Image> iOS7Theme::getRecurTransferIcon() { return templateImageNamed("RecurTransfer.png"); }
std::optional<ui::Image> iOS7Theme::getFileImportIcon() { return templateImageNamed("FileImport.png"); }
std::optional<ui::Image> iOS7Theme::getNetworkImportIcon() { return templateImageNamed("NetImport.png"); }
std::optional<ui::Image> iOS7Theme::getGearIcon() { return templateImageNamed("AccGear.png"); }

// In each pair below the first number is the large-phone size and must stay first, as lineFont
// does not compare the two.
ui::Font iOS7Theme::getNavigationHeaderFont() { return lineFont(20, 17); }
ui::Font iOS7Theme::getSectionHeaderFont() { return lineFont(16, 15); }
ui::Font iOS7Theme::getLineItem1Font() { return lineFont(16, 15); }
ui::Font iOS7Theme::getLineItem15Font() { return lineFont(15, 14); }
ui::Font iOS7Theme::getLineItem2Font() { return lineFont(14, 13); }
// On smaller devices this level and level 3 are both 11 points; they differ only on large phones,
// 13 against 12.
ui::Font iOS7Theme::getLineItem25Font() { return lineFont(13, 11); }
ui::Font iOS7Theme::getLineItem3Font() { return lineFont(12, 11); }
// One point below getLineItem1Font on either device size, whereas bold levels 2 and 3 equal their
// plain levels.
ui::Font iOS7Theme::getLineItem1BoldFont() { return lineFont(15, 14); }
ui::Font iOS7Theme::getLineItem2BoldFont() { return lineFont(14, 13); }
ui::Font iOS7Theme::getLineItem3BoldFont() { return lineFont(12, 11); }
ui::Font iOS7Theme::getLineItem4Font() { return lineFont(10, 9); }
ui::Font iOS7Theme::getLineItem5Font() { return lineFont(9, 8); }

ui::Font iOS7Theme::getCondensedFont(int size) {
    // The size is taken as given on every device, without lineFont's choice.
    ui::Font font = ui::Font::named(AppPalette::systemFontNameRegular(), size);
    font.condensed = true;
    return font;
}
