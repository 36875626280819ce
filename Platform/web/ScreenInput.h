#pragma once
// Applies one input event from the page to the screen model, through the test driver, so the
// browser and the headless tests feed the model the same way. Main thread only.
#include "Platform/foundation/Value.h"
#include "Platform/web/ScreenSnapshot.h"

namespace web {

class ScreenInput {
public:
    // Event: {"type": "tap"|"edit"|"return"|"segment"|"slide"|"date"|"pick"|"swipe"|"pan"|
    // "longpress"|"delete"|"move"|"accessory"|"scroll"|"visibility"|"searchcancel", "id": N, ...}.
    // Answers false for an unknown event or a view that is gone.
    static bool apply(const fnd::Value& event, const ScreenSnapshot& snapshot);
    // An uploaded file for the image picker drawn as view `id`.
    static bool upload(std::uint64_t id, std::vector<std::uint8_t> bytes, std::string mimeType, const ScreenSnapshot& snapshot);
};

}  // namespace web
