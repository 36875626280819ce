#pragma once
// The page's fonts as a style sheet: a face per file of the font chain (ui::FontChain), served by
// the app under fonts/, and the chain as the font family of the whole page, so that the page
// draws text with the very files ui::TextMeasure measures it with.
#include <string>

#include "Platform/ui/FontChain.h"

namespace web {

std::string fontStyleSheet(const ui::FontChain& chain);

}  // namespace web
