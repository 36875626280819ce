/*
 * Sets fonts, colours, images and borders on the controls a form passes in, keeping nothing
 * between calls. Most of these settings can be applied again without harm; amountField is the
 * exception, because it resizes the field relative to its present height.
 */
#include "Classes/screens/entry/EntryFormLook.h"

#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Device.h"

void EntryFormLook::caption(ui::Label& label, double size, bool bold) {
    label.setFont(bold ? ui::Font::boldSystem(size) : ui::Font::system(size));
    label.setTextColor(UIColor_myadditions::bwTextColor());
    label.setShadowColor(UIColor_myadditions::shadowColor());
    label.setShadowOffset({0, 1});
}

void EntryFormLook::buttonImage(ui::Button& button, const std::string& name, bool template_) {
    const auto image = template_ ? ImageCache::getTemplateImage(name) : ImageCache::getImage(name);
    // A missing image leaves both states of the button as they were.
    if (!image) return;
    button.setImage(*image);
    button.setImage(*image, ui::ControlState::Highlighted);
}

void EntryFormLook::arrowButton(ui::Button& button) {
    buttonImage(button, "BlueArrow.png");
    button.setContentAlignment(ui::TextAlignment::Right);
}

void EntryFormLook::notes(ui::TextView& notes, ui::TextViewDelegate* delegate) {
    notes.setDelegate(delegate);
    notes.setFont(ui::Font::system(14));
    notes.setCornerRadius(6);
    notes.setBorder(1, ui::Color::white(2.0 / 3.0, ui::Device::isTablet() ? 0.25 : 0.4));
    fieldBackground(notes);
}

void EntryFormLook::amountField(ui::TextField& field) {
    field.setFont(ui::Font::boldSystem(22));
    const ui::Rect f = field.frame();
    // The 8 points are added to the current height, so this belongs once per field: 30 becomes 38,
    // and a second call would make it 46.
    field.setFrame({f.x, f.y, f.width, f.height + 8});
    field.setEnabled(false);
}

void EntryFormLook::fieldBackground(ui::View& field) { field.setBackgroundColor(ui::Color::rgb(250, 250, 250)); }
