#pragma once
// One request as the handlers see it: the method, the decoded target, the whole body, and where it
// came from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"
#include "server/JsonBody.h"
#include "server/PasswordCheck.h"
#include "server/RequestTarget.h"

namespace relay {

struct RelayRequest {
    std::string method;
    RequestTarget target;
    std::string body;
    std::string peer;              // the client's address
    std::uint64_t connection = 0;  // the connection's number, unique while the service runs
    // The outcome of the slow password check that handling this request asked for.
    std::optional<PasswordCheck::Verdict> verdict;
    // The body as a JSON object once parseBody() ran (off the store's thread), else why it is none.
    std::optional<fnd::Value> json;
    std::string jsonError;
    // The size of the body as it came, kept once parseBody() lets go of its text.
    std::size_t bodyBytes = 0;

    void parseBody() {
        bodyBytes = body.size();
        json = JsonBody::parseObject(body, &jsonError);
        if (json) body.clear();
    }
};

}  // namespace relay
