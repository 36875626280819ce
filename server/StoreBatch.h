#pragma once
// The requests that the service's store runs at one moment share one transaction: each runs in a
// savepoint of its own (a failing one undoes only its own writes), the transaction commits once the
// other store work that was ready has run, and only then do their replies go out. So a reply of
// success always follows a commit, and many uploads cost one commit. Everything here runs on the
// store's strand.
#include <boost/asio/any_io_executor.hpp>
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

    StoreBatch(GroupStore& store, boost::asio::any_io_executor strand) : store_(store), strand_(std::move(strand)) {}
    // Work not yet committed is rolled back and its replies are never sent.
    ~StoreBatch() = default;
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;

    // Runs the work now in the open transaction (opening it when none is); `done` gets its reply
    // once the transaction has committed, or a store failure when the work or the commit failed.
    // `what` names the request in the log ("POST /sync/v1/group/x/update").
    void run(const std::string& what, const std::function<RelayReply()>& work, Done done);

private:
    void commit();

    GroupStore& store_;
    boost::asio::any_io_executor strand_;
    std::optional<StoreTransaction> open_;
    std::vector<std::pair<RelayReply, Done>> waiting_;
};

}  // namespace relay
