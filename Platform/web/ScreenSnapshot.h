#pragma once
// Turns the window's view tree into the JSON the page draws, as the whole drawing and as what
// changed since the last one, and keeps the id → view index the page's input is routed through.
// Main thread only.
//
// A drawing is a flat list of nodes, one a shown view, each its own description with the ids of
// its shown subviews in order:
//   {"full": true, "root": 1, "nodes": [{"id": 1, "kind": "window", ..., "children": [7, 9]}, ...],
//    "input": {"page": "…", "seq": 12}, "texts": {...}}
// A change names only the nodes whose description differs and the ids no longer shown:
//   {"root": 1, "nodes": [{"id": 42, "kind": "label", "text": "Rent", ...}], "removed": [57],
//    "input": {...}}
// "input" names the last input event applied (its page and sequence number) so a page knows which
// of its own events a drawing has seen; "texts" are the page's own wordings (the rotate button, the
// lost-connection notice, and the notice of a tab whose run has ended or been replaced, which the
// page keeps from its first drawing since that run cannot send it later). Hidden views are left out.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/foundation/Value.h"
#include "Platform/ui/View.h"

namespace web {

class ScreenSnapshot {
public:
    struct Drawing {
        std::string full;    // the whole drawing
        std::string change;  // what changed since the last drawing; "" when nothing did
    };
    // Lays out and describes the whole window.
    Drawing render();
    // Describes the window's own node again (the status bar's clock), without its subviews and
    // without a layout; the change is "" when it still looks the same.
    Drawing renderWindowOnly();
    // The page `page` sent its event number `seq`, and it was applied.
    void inputApplied(const std::string& page, std::int64_t seq);
    // The view that carries `id` now: the one drawn under it in the last render, or the view that
    // took the id over since, drawn as that one was in its place (a table built again); nullptr
    // when neither exists.
    std::shared_ptr<ui::View> viewFor(std::uint64_t id) const;

private:
    struct Node {
        std::string json;
        std::string childIds;  // the "children" list as JSON, for describing the node alone
    };
    std::string describe(ui::View& view, const std::string& childIds) const;
    // Describes `view` and its shown subviews into `drawn`, listing those that changed.
    void walk(ui::View& view, std::string& changed, std::unordered_map<std::uint64_t, Node>& drawn);
    Drawing finish(const std::string& changed, const std::string& removed);

    std::unordered_map<std::uint64_t, Node> drawn_;
    std::vector<std::uint64_t> order_;  // the drawn ids, parents before their subviews
    std::unordered_map<std::uint64_t, std::weak_ptr<ui::View>> index_;
    std::uint64_t root_ = 0;
    fnd::Value input_;
    bool inputChanged_ = false;
};

}  // namespace web
