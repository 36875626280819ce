#pragma once
// The requests that the service's store runs at one moment share one transaction: each runs in a
// savepoint of its own (a failing one undoes only its own writes), the transaction commits once the
// other store work that was ready has run, and only then do their replies go out. So a reply of
// success always follows a commit, and many uploads cost one commit. A transaction takes at most so
// many requests and so many bytes of their bodies; the next one starts after its commit, so that a
// crowd of requests never holds its first replies back for long. Everything here runs on the
// store's strand.
#include <boost/asio/any_io_executor.hpp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/GroupStore.h"
#include "server/RelayReply.h"
#include "server/StoreTransaction.h"

namespace relay {

class StoreBatch {
public:
    using Done = std::function<void(RelayReply)>;

    struct Bounds {
        std::size_t requests = 512;
        std::size_t bodyBytes = 8u << 20;
    };

    StoreBatch(GroupStore& store, boost::asio::any_io_executor strand, Bounds bounds)
        : store_(store), strand_(std::move(strand)), bounds_(bounds) {}
    StoreBatch(GroupStore& store, boost::asio::any_io_executor strand)
        : StoreBatch(store, std::move(strand), Bounds()) {}
    // Work not yet committed is rolled back and its replies are never sent.
    ~StoreBatch() = default;
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;

    // Runs the work now in the open transaction (opening it when none is, and committing a full
    // one first); `done` gets its reply once the transaction has committed, or a store failure when
    // the work or the commit failed. `what` names the request in the log ("POST
    // /sync/v1/group/x/update"); `bodyBytes` is the size of the request's body.
    void run(const std::string& what, std::size_t bodyBytes, const std::function<RelayReply()>& work, Done done);

private:
    bool full(std::size_t bodyBytes) const;
    void open();
    void commit();

    GroupStore& store_;
    boost::asio::any_io_executor strand_;
    Bounds bounds_;
    std::optional<StoreTransaction> open_;
    std::size_t openBytes_ = 0;
    std::vector<std::pair<RelayReply, Done>> waiting_;
};

}  // namespace relay
