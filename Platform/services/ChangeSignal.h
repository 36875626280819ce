#pragma once
// The change signal: a named node of child values on a realtime service, which a device merges
// values into and watches. Over HTTP:
//   PATCH <base>/<node>?<access>  with a JSON object: merges its values into the node's children;
//   GET   <base>/<node>?<access>  a server-sent event stream whose "value" events carry the node's
//                                 value as JSON (null before the first write), first the present
//                                 one, then one after every write.
// A watch reads the stream on a thread of its own, connects again when the stream ends or breaks
// (waiting a little longer after each failed attempt), and hands every value to the main run loop.
// `access` may hold a password: it is never logged.
#include <functional>
#include <memory>
#include <string>

#include "Platform/foundation/Value.h"

namespace svc {

class ChangeSignal {
public:
    ChangeSignal(const std::string& baseUrl, const std::string& node, const std::string& access);
    ~ChangeSignal();  // removes the observer
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    // Merges the values into the node's children. Sent on a worker, in the order given, on a
    // connection the writes keep open between them; a write that fails is logged and dropped.
    void updateChildValues(const fnd::ValueDict& values);

    // Main thread. Watches the node: `handler` runs on the main thread with each value the stream
    // delivers. One observer at a time: a new one replaces the old.
    void observeValue(std::function<void(const fnd::Value&)> handler);
    // Main thread. Stops watching; values still on their way are dropped.
    void removeAllObservers();
    bool isObserving() const { return watch_ != nullptr; }

    // Blocks until the writes queued so far have been sent or have failed (tests).
    static void waitForWrites();
    // How long a watch waits before it connects again: `first` seconds after a stream that
    // delivered values, doubling after each attempt that did not, up to `most`.
    static void setReconnectDelays(double first, double most);

private:
    class Watch;
    std::string url_;
    std::unique_ptr<Watch> watch_;
};

}  // namespace svc
