#pragma once
// Finds the handler of a request by its path:
//   /sync/v1/group/...         the group requests (GroupApi)
//   /signal/v1/<node>          the change signal: GET opens its event stream, PATCH rings it
//   /api/v1/rate/<from>/<to>   one exchange rate; /api/v1/rates/<codes>/<home> several
//   /siteData/<guid>.json      institution access data; /siteData/fiList.jsonz the directory
// Every failure becomes a reply; nothing a client sends makes it throw.
#include <cstddef>
#include <optional>
#include <string>

#include "server/ChangeSignal.h"
#include "server/GroupApi.h"
#include "server/RatesTable.h"
#include "server/RelayReply.h"
#include "server/RelayRequest.h"
#include "server/SiteData.h"

namespace relay {

class RelayRouter {
public:
    RelayRouter(GroupApi& groups, ChangeSignal& signal, std::optional<RatesTable> rates,
                std::optional<SiteData> siteData);

    std::size_t bodyLimit(const std::string& method, const RequestTarget& target) const;
    RelayReply handle(const RelayRequest& request);

private:
    RelayReply route(const RelayRequest& request);
    RelayReply changeSignal(const RelayRequest& request, const std::string& node);
    RelayReply rate(const std::string& from, const std::string& to) const;
    RelayReply rates(const std::string& codes, const std::string& home) const;
    RelayReply siteFile(const std::string& name) const;

    GroupApi& groups_;
    ChangeSignal& signal_;
    std::optional<RatesTable> rates_;
    std::optional<SiteData> siteData_;
};

}  // namespace relay
