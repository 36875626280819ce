/*
 * Builds the labels and ring buttons of title views and picks a text size by device; each call
 * makes a new control, which the caller still has to place.
 */
#include "Classes/screens/look/TitleViewParts.h"

#include "Platform/ui/Device.h"

namespace titleview {

std::shared_ptr<ui::Label> label(const std::string& name, const ui::Font& font, ui::Color color) {
    auto l = std::make_shared<ui::Label>();
    l->setOutletName(name);
    l->setFont(font);
    l->setTextColor(color);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

std::shared_ptr<ui::Button> ringButton(const std::string& name, const std::optional<ui::Image>& image) {
    auto b = ui::Button::withType(ui::ButtonType::Custom);
    b->setOutletName(name);
    if (image) b->setBackgroundImage(*image);
    return b;
}

double sizeFor(double larger, double smaller) {
    // Any kind other than LargePhone takes the smaller value: sizeFor(20, 17) gives 20 on a large
    // phone, else 17.
    return ui::Device::kind() == ui::DeviceKind::LargePhone ? larger : smaller;
}

}  // namespace titleview
