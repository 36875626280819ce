#pragma once
// What a request handler answers: a status, a content type naming its character set, and a body;
// or, for the change signal, the node whose event stream the connection turns into.
#include <string>

#include "Platform/foundation/Value.h"

namespace relay {

struct RelayReply {
    static constexpr const char* kJson = "application/json; charset=utf-8";

    unsigned status = 200;
    std::string contentType = kJson;
    std::string body;
    std::string eventStreamNode;  // not empty: open the event stream of this change-signal node

    static RelayReply json(const fnd::Value& value, unsigned status = 200);
    // {"result": "success"}
    static RelayReply success();
    // {"result": "failure", "reason": reason}
    static RelayReply refusal(unsigned status, const std::string& reason);
    static RelayReply bytes(std::string body, std::string contentType);
    static RelayReply eventStream(std::string node);

    bool succeeded() const noexcept { return status < 400; }
};

}  // namespace relay
