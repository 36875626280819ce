#pragma once
// What a request handler answers: a status, a content type naming its character set, and a body;
// or, for the change signal, the node whose event stream the connection turns into; or the slow
// password check that must run before the request can be answered.
#include <memory>
#include <string>

#include "Platform/foundation/Value.h"
#include "server/PasswordCheck.h"

namespace relay {

struct RelayReply {
    static constexpr const char* kJson = "application/json; charset=utf-8";

    unsigned status = 200;
    std::string contentType = kJson;
    std::string body;
    std::string eventStreamNode;  // not empty: open the event stream of this change-signal node
    // Set: check the password on the password pool, then handle the request again with the verdict.
    std::shared_ptr<const PasswordCheck::Work> passwordWork;
    // A back-off: the connection reads nothing more for this long once the reply is out, and the
    // reply's Retry-After tells the client so (in whole seconds, rounded up).
    double pauseSeconds = 0;

    static RelayReply json(const fnd::Value& value, unsigned status = 200);
    // {"result": "success"}
    static RelayReply success();
    // {"result": "failure", "reason": reason}
    static RelayReply refusal(unsigned status, const std::string& reason);
    static RelayReply bytes(std::string body, std::string contentType);
    static RelayReply eventStream(std::string node);
    static RelayReply checkPasswordFirst(PasswordCheck::Work work);
    // A refusal that also holds the connection back for the seconds given.
    static RelayReply backOff(unsigned status, const std::string& reason, double seconds);

    bool succeeded() const noexcept { return status < 400 && !passwordWork; }
};

}  // namespace relay
