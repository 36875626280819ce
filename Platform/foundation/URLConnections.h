#pragma once
// Connections kept open between the requests to one service: a request that names them goes on a
// connection an earlier one opened and left, instead of opening one of its own (and leaving it to
// close). Any thread: a request takes a kept handle, with the connections it holds, while it runs,
// and gives it back after; requests at the same moment each take their own.
#include <cstddef>
#include <mutex>
#include <vector>

#include "Platform/foundation/Curl.h"

namespace fnd {

class URLConnections {
public:
    URLConnections() = default;
    URLConnections(const URLConnections&) = delete;
    URLConnections& operator=(const URLConnections&) = delete;

    // A handle with its options cleared and its connections kept: the last one given back, or a new
    // one; null when libcurl could not make one.
    Curl::Easy take();
    // Keeps the handle for the next request (up to a few; any more are closed).
    void giveBack(Curl::Easy handle);

private:
    static constexpr std::size_t kKept = 4;
    std::mutex mutex_;
    std::vector<Curl::Easy> idle_;
};

}  // namespace fnd
