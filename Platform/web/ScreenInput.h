#pragma once
// Applies one input event from the page to the screen model, through the test driver, so the
// browser and the headless tests feed the model the same way. The page is outside input: an event
// reaches only a view a person could use at that moment (ui::inputRefusal), and is refused and
// logged otherwise. An exception raised while handling it is logged with its screen; the app goes
// on. Main thread only.
#include "Platform/foundation/Value.h"
#include "Platform/web/ScreenSnapshot.h"

namespace web {

class ScreenInput {
public:
    // Event: {"type": "tap"|"edit"|"return"|"segment"|"slide"|"date"|"pick"|"swipe"|"pan"|
    // "longpress"|"drag"|"delete"|"move"|"accessory"|"sectionindex"|"scroll"|"visibility"|"rotate"|
    // "searchcancel", "id": N, ...}.
    // Answers false for an unknown event, or one refused.
    static bool apply(const fnd::Value& event, const ScreenSnapshot& snapshot);
    // An uploaded file for the image picker drawn as view `id`.
    static bool upload(std::uint64_t id, std::vector<std::uint8_t> bytes, std::string mimeType,
                       const ScreenSnapshot& snapshot);
    // A file the user dropped on the page, arrived as the file `received`: moved into the document
    // inbox under its name when the app opens documents of its kind, then handed to the app as a
    // file:// URL (and removed when the app does not take it); removed when refused. Answers the
    // stored path, or "" when refused.
    static std::string openDocument(const std::string& fileName, const std::string& received);
    // Where a dropped document is written while it arrives, beside the inbox; what a run leaves
    // there never came whole.
    static std::string documentArrivals();
    // A link of the app's own scheme opened in the page (#open=...); file URLs are refused.
    static bool openURL(const std::string& url);

private:
    static std::string storeDocument(const std::string& fileName, const std::string& received);
};

// The file name without folders, or "" when it is not usable as a stored name.
std::string safeFileName(const std::string& name);

}  // namespace web
