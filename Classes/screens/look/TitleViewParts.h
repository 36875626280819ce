#pragma once
// The parts the title views are built of.
#include <memory>
#include <optional>
#include <string>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"

namespace titleview {

// A centred label on a clear background, known to the driver by `name`.
std::shared_ptr<ui::Label> label(const std::string& name, const ui::Font& font, ui::Color color = ui::Color::black());
// A custom button drawn with a ring image (none when the image is missing).
std::shared_ptr<ui::Button> ringButton(const std::string& name, const std::optional<ui::Image>& image);
// The larger title size on larger phones, else the smaller.
double sizeFor(double larger, double smaller);

}  // namespace titleview
