/*
 * Holds child values and weakly kept watchers for each node, and on each write sends the watchers
 * the whole merged value, not just the change. A node comes into being on its first write or first
 * watch and goes when it is closed. Expired watchers are dropped as a node is written, watched or
 * closed, not by a timer.
 */
#include "server/ChangeSignal.h"

#include <algorithm>

#include "Platform/foundation/Base64.h"
#include "server/RequestTarget.h"

namespace relay {
namespace {

// Prunes the list itself and returns owning pointers, so a watcher stays alive while it is told
// and may change the list without disturbing the caller's loop.
std::vector<std::shared_ptr<ChangeSignal::Watcher>> live(std::vector<std::weak_ptr<ChangeSignal::Watcher>>& watchers) {
    std::erase_if(watchers, [](const auto& w) { return w.expired(); });
    std::vector<std::shared_ptr<ChangeSignal::Watcher>> result;
    for (const auto& w : watchers) {
        if (auto strong = w.lock()) result.push_back(std::move(strong));
    }
    return result;
}

}  // namespace

std::string ChangeSignal::nodeName(std::string_view groupName) {
    std::string name = fnd::Base64::encode(groupName);
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

std::optional<std::string> ChangeSignal::groupName(std::string_view node) {
    // A node name has "-" where Base64 has "/", so one with "/" would otherwise decode to the same
    // group as its "-" form.
    if (node.find('/') != std::string_view::npos) return std::nullopt;
    std::string standard(node);
    std::replace(standard.begin(), standard.end(), '-', '/');
    const auto bytes = fnd::Base64::decode(standard);
    if (!bytes) return std::nullopt;
    std::string name(bytes->begin(), bytes->end());
    if (name.empty() || name.find('\0') != std::string::npos || !RequestTarget::isUtf8(name)) return std::nullopt;
    return name;
}

std::string ChangeSignal::value(const std::string& node) const {
    const auto it = nodes_.find(node);
    if (it == nodes_.end() || it->second.values.empty()) return "null";
    return fnd::Value(it->second.values).toJson();
}

void ChangeSignal::update(const std::string& node, const fnd::ValueDict& values) {
    Node& n = nodes_[node];
    for (const auto& [key, v] : values) n.values[key] = v;
    const std::string json = fnd::Value(n.values).toJson();
    for (const auto& watcher : live(n.watchers)) watcher->changed(json);
}

void ChangeSignal::watch(const std::string& node, const std::shared_ptr<Watcher>& watcher) {
    Node& n = nodes_[node];
    live(n.watchers);
    n.watchers.push_back(watcher);
}

void ChangeSignal::close(const std::string& node) { closeNode(node); }

std::size_t ChangeSignal::closeNode(const std::string& node) {
    const auto it = nodes_.find(node);
    if (it == nodes_.end()) return 0;
    auto watchers = live(it->second.watchers);
    // Erased before the calls, so a watcher looking the node up from closed() finds none. From
    // closeAll, the argument is the erased key itself: it must not be read after this.
    nodes_.erase(it);
    for (const auto& watcher : watchers) watcher->closed();
    return watchers.size();
}

std::size_t ChangeSignal::closeAll() {
    std::size_t closed = 0;
    while (!nodes_.empty()) closed += closeNode(nodes_.begin()->first);
    return closed;
}

}  // namespace relay
