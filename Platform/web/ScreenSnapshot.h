#pragma once
// Turns the window's view tree into the JSON the page draws, and keeps the id → view index the
// page's input is routed through. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Platform/foundation/Value.h"
#include "Platform/ui/View.h"

namespace web {

class ScreenSnapshot {
public:
    // Lays out and describes the whole window: {"window": {...node...}, "input": {...}, "texts":
    // {...}}. Hidden views are left out. "input" names the last input event applied (its page and
    // sequence number) so a page knows which of its own events a drawing has seen; "texts" are the
    // page's own wordings (the rotate button, the lost-connection notice).
    std::string render();
    // The page `page` sent its event number `seq`, and it was applied.
    void inputApplied(const std::string& page, std::int64_t seq);
    fnd::Value describeTree(ui::View& view);
    // The view drawn under `id` in the last render, if it still exists.
    std::shared_ptr<ui::View> viewFor(std::uint64_t id) const;

private:
    std::map<std::uint64_t, std::weak_ptr<ui::View>> index_;
    fnd::Value input_;
};

}  // namespace web
