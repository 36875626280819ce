#pragma once
// The app's notification centre: a name posted on the main thread reaches every observer of that
// name at once, in the order they started observing, before post() returns. An observer stops
// with removeObserver (one name or all of its names); an observer removed while a post is under way
// is not called after its removal. Main thread only.
//
//   fnd::NotificationCenter::defaultCenter().addObserver(this, "NewFileUploaded", [this] { uploaded(); });
//   fnd::NotificationCenter::defaultCenter().removeObserver(this);
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fnd {

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    // `observer` only identifies the observation; it is never dereferenced.
    void addObserver(const void* observer, const std::string& name, std::function<void()> handler);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    void post(const std::string& name);

    bool isObserving(const void* observer, const std::string& name) const;
    void reset();  // between tests

private:
    struct Observation {
        const void* observer;
        std::string name;
        std::function<void()> handler;
        std::uint64_t id;
    };
    std::vector<Observation> observations_;
    std::uint64_t nextId_ = 0;
};

}  // namespace fnd
