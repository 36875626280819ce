/*
 * Fills the about screen's six labels once, when the view loads. The texts are fixed apart from
 * the version, which comes from db. Fonts are then set on every label, while colours depend on the
 * device: phones get a text colour and shadow throughout, tablets a grey on the three
 * acknowledgement labels only.
 */
#include "Classes/screens/home/AboutViewController.h"

#include "Classes/ledger/core/db.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/Device.h"

AboutViewController::AboutViewController() : ViewController("AboutView") {
    // viewDidLoad uses all six labels without a null check, so each name here must be found in the
    // layout.
    outlet("label1", label1_);
    outlet("label11", label11_);
    outlet("label2", label2_);
    outlet("credits", credits_);
    outlet("creditAck1", creditAck1_);
    outlet("creditAck2", creditAck2_);
    setTitle(L("About"));
}

void AboutViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    label1_->setText("Brivane");
    label11_->setText(fnd::format(L("Version %@"), db::shortVersionString()));
    label2_->setText(L("Copyright the Brivane developers. All rights reserved."));
    credits_->setText(
        L("Thanks to the volunteers who translated Brivane into French, Chinese (Traditional and Simplified), "
          "Romanian, Russian, Japanese, Swedish and German."));
    creditAck1_->setText(L("The encrypted database uses SQLCipher."));
    creditAck2_->setText(
        L("The tablet layout builds on an open split-view container; some icons come from an "
          "open-licensed icon set."));

    // The raw pointers are only borrowed for the loop; the members keep owning the labels. The
    // number is the font size.
    const std::pair<ui::Label*, double> fonts[] = {{label1_.get(), 20},     {label11_.get(), 16},
                                                   {label2_.get(), 14},     {credits_.get(), 13},
                                                   {creditAck1_.get(), 13}, {creditAck2_.get(), 13}};
    for (const auto& [label, size] : fonts) {
        label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
        // Tablets take just the font from this loop, so the product name, version and notice keep
        // the colours they already had.
        if (ui::Device::isTablet()) continue;
        label->setTextColor(UIColor_myadditions::bwTextColor());
        label->setShadowColor(UIColor_myadditions::shadowColor());
        label->setShadowOffset({0, 1});
    }
    // This follows the loop because the loop leaves tablet colours alone.
    if (ui::Device::isTablet())
        for (auto* label : {credits_.get(), creditAck1_.get(), creditAck2_.get()})
            label->setTextColor(ui::Color::darkGray());
    setTitle(L("About"));
    Theme::customizePopupView(*this);
}

void AboutViewController::didReceiveMemoryWarning() { fnd::logf("AboutViewController: didReceiveMemoryWarning"); }
