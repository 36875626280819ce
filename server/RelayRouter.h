#pragma once
// Finds the handler of a request by its path:
//   /sync/v1/group/...         the group requests (GroupApi)
//   /signal/v1/<node>          the change signal: GET opens its event stream, PATCH rings it
//   /api/v1/rate/<from>/<to>   one exchange rate; /api/v1/rates/<codes>/<home> several
//   /siteData/<guid>.json      institution access data; /siteData/fiList.jsonz the directory
// Requests that read or write the store run in the turn's store batch and are answered after its
// commit; a slow password check runs on the password pool first. Every failure becomes a reply;
// nothing a client sends makes it throw. Runs on the service's I/O thread.
#include <boost/asio/io_context.hpp>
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
        boost::asio::io_context& io;
    };

    RelayRouter(Parts parts, std::optional<RatesTable> rates, std::optional<SiteData> siteData);

    std::size_t bodyLimit(const std::string& method, const RequestTarget& target) const;
    // Handles the request; `done` gets the reply on the I/O thread, at once or later.
    void dispatch(RelayRequest request, Done done);

private:
    // Requests answered from memory and files.
    RelayReply route(const RelayRequest& request) const;
    // Requests of the store.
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
