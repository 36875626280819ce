#pragma once
// Finds the handler of a request by its path:
//   /sync/v1/group/...         the group requests (GroupApi)
//   /signal/v1/<node>          the change signal: GET opens its event stream, PATCH rings it
//   /api/v1/rate/<from>/<to>   one exchange rate; /api/v1/rates/<codes>/<home> several
//   /siteData/<guid>.json      institution access data; /siteData/fiList.jsonz the directory
// Requests of the store (the groups and the change signal) run on the store's strand, in its batch,
// and are answered after its commit; a slow password check runs on the password pool first. The
// rest, and the reading of JSON bodies, run on the connection's own thread. Every failure becomes a
// reply; nothing a client sends makes it throw.
#include <boost/asio/any_io_executor.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/ChangeSignal.h"
#include "server/GroupApi.h"
#include "server/PasswordPool.h"
#include "server/RatesTable.h"
#include "server/RelayReply.h"
#include "server/RelayRequest.h"
#include "server/SiteData.h"
#include "server/StoreBatch.h"

namespace relay {

class RelayRouter {
public:
    using Done = std::function<void(RelayReply)>;

    struct Parts {
        GroupApi& groups;
        ChangeSignal& signal;
        StoreBatch& batch;
        PasswordPool& passwords;
        boost::asio::any_io_executor store;  // the strand of the store, the groups and the change signal
    };

    RelayRouter(Parts parts, std::optional<RatesTable> rates, std::optional<SiteData> siteData);

    std::size_t bodyLimit(const std::string& method, const RequestTarget& target) const;
    // Handles the request; `done` gets the reply, at once on this thread or later on the store's.
    void dispatch(RelayRequest request, Done done);
    // Tells the watcher the node's value now and after every ring, on the store's strand; tells it
    // the node is closed when its group is gone.
    void watch(const std::string& node, std::shared_ptr<ChangeSignal::Watcher> watcher);

private:
    // Requests answered from memory and files.
    RelayReply route(const RelayRequest& request) const;
    // Requests of the store, on its strand.
    void runStored(std::shared_ptr<RelayRequest> request, Done done);
    RelayReply routeStored(const RelayRequest& request);
    bool isStored(const RelayRequest& request) const;
    void checkPassword(std::shared_ptr<RelayRequest> request, const RelayReply& pending, Done done);
    RelayReply changeSignal(const RelayRequest& request, const std::string& node);
    RelayReply rate(const std::string& from, const std::string& to) const;
    RelayReply rates(const std::string& codes, const std::string& home) const;
    RelayReply siteFile(const std::string& name) const;

    Parts parts_;
    std::optional<RatesTable> rates_;
    std::optional<SiteData> siteData_;
};

}  // namespace relay
