/*
 * Writes app-wide defaults into the shared Appearance and paints the backgrounds of single
 * screens. The per-screen methods request the colour scheme before painting, and the first request
 * in the process calls back into customizeGlobalTheme. Global defaults are therefore in place
 * before the first form or popup gets its background.
 */
#include "Classes/screens/look/Theme.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/TRBackgroundView.h"
#include "Classes/screens/look/TRTextField.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Appearance.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/ViewController.h"

void Theme::customizeGlobalTheme(int) {
    ui::Appearance& look = ui::Appearance::shared();
    look.segmentedControlTint = AppPalette::themeColor();
    look.navigationBarTitleFont = ui::Font::named(AppPalette::systemFontNameRegular(), 18);
    if (ui::Device::systemVersionIsAtLeast("15.0")) {
        const ui::NavigationBarAppearance bar{.opaqueBackground = true,
                                              .backgroundColor = ui::Color::whiteColor(),
                                              .titleFont = ui::Font::named(AppPalette::systemFontNameMedium(), 20)};
        // One value serves both bar states, so the bar looks the same whether or not content has
        // scrolled beneath it.
        look.navigationBarStandard = bar;
        look.navigationBarScrollEdge = bar;
        look.tableSectionHeaderTopPadding = 0;
    }
    look.switchOnTint = AppPalette::themeColor();
    TRBackgroundView::registerLayoutClass();
    TRTextField::registerLayoutClass();
}

void Theme::customizeFormView(ui::ViewController& form, ui::View* innerView) {
    UIColor_myadditions::getColorScheme();
    if (ui::Device::isTablet()) {
        form.view()->setBackgroundColor(ui::Color::white(0.97));
        // The inner panel is optional, but the form's view is used unchecked and must exist.
        if (innerView) innerView->setBackgroundColor(ui::Color::whiteColor());
    } else {
        form.view()->setBackgroundColor(ui::Color::white(0.94));
    }
}

void Theme::customizeTableView(ui::ViewController&) { UIColor_myadditions::getColorScheme(); }

void Theme::customizePopupView(ui::ViewController& popup) {
    UIColor_myadditions::getColorScheme();
    popup.view()->setBackgroundColor(ui::Color::white(0.97));
}
