#pragma once
// The change signal: one node per group holding child values ("dev", "ts") that a device writes
// after each upload, and watchers (event streams) told of every write. A node is named by the
// standard Base64 text of the group name's UTF-8 bytes with every "/" replaced by "-".
// Values live in memory only: the node is a doorbell, nothing is applied from it.
// Not thread-safe: the service calls it on its store's strand.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Value.h"

namespace relay {

class ChangeSignal {
public:
    class Watcher {
    public:
        virtual ~Watcher() = default;
        // The node's value after a write, as JSON text.
        virtual void changed(const std::string& valueJson) = 0;
        // The node is gone (its group was deleted) or the service stops.
        virtual void closed() = 0;
    };

    static std::string nodeName(std::string_view groupName);
    // The group a node name stands for; nullopt for a name no group name gives.
    static std::optional<std::string> groupName(std::string_view node);

    // The node's value as JSON text: "null" before the first write.
    std::string value(const std::string& node) const;
    // Merges the values into the node's children and tells every watcher.
    void update(const std::string& node, const fnd::ValueDict& values);
    // The watcher is held weakly: it stops being told once it is gone.
    void watch(const std::string& node, const std::shared_ptr<Watcher>& watcher);
    void close(const std::string& node);
    // Ends every stream; answers how many were open.
    std::size_t closeAll();

private:
    std::size_t closeNode(const std::string& node);

    struct Node {
        fnd::ValueDict values;
        std::vector<std::weak_ptr<Watcher>> watchers;
    };
    std::map<std::string, Node> nodes_;
};

}  // namespace relay
