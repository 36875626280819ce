#pragma once
// The requests that the service handles in one turn of its I/O loop share one transaction of the
// store: each runs in a savepoint of its own (a failing one undoes only its own writes), the
// transaction commits once the turn's other ready work has run, and only then do their replies go
// out. So a reply of success always follows a commit, and many uploads cost one commit.
#include <boost/asio/io_context.hpp>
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

    StoreBatch(GroupStore& store, boost::asio::io_context& io) : store_(store), io_(io) {}
    // Work not yet committed is rolled back and its replies are never sent.
    ~StoreBatch() = default;
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;

    // Runs the work now, on the I/O thread, in the turn's transaction; `done` gets its reply once
    // the transaction has committed, or a store failure when the work or the commit failed.
    // `what` names the request in the log ("POST /sync/v1/group/x/update").
    void run(const std::string& what, const std::function<RelayReply()>& work, Done done);

private:
    void commit();

    GroupStore& store_;
    boost::asio::io_context& io_;
    std::optional<StoreTransaction> open_;
    std::vector<std::pair<RelayReply, Done>> waiting_;
};

}  // namespace relay
