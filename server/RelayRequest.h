#pragma once
// One request as the handlers see it: the method, the decoded target and the whole body.
#include <string>

#include "server/RequestTarget.h"

namespace relay {

struct RelayRequest {
    std::string method;
    RequestTarget target;
    std::string body;
};

}  // namespace relay
