/*
 * Builds the kinds of reply a handler can give. JSON replies go through json, and the refusals add
 * to it in layers: backOff and checkPasswordFirst both start from refusal and set one more field
 * that the receiver must act on.
 */
#include "server/RelayReply.h"

namespace relay {

RelayReply RelayReply::json(const fnd::Value& value, unsigned status) {
    RelayReply reply;
    reply.status = status;
    reply.body = value.toJson();
    return reply;
}

// The most frequent reply: its text is written once.
RelayReply RelayReply::success() {
    static const RelayReply reply = json(fnd::ValueDict{{"result", "success"}});
    return reply;
}

RelayReply RelayReply::refusal(unsigned status, const std::string& reason) {
    return json(fnd::ValueDict{{"result", "failure"}, {"reason", reason}}, status);
}

RelayReply RelayReply::bytes(std::string body, std::string contentType) {
    RelayReply reply;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

RelayReply RelayReply::eventStream(std::string node) {
    RelayReply reply;
    reply.eventStreamNode = std::move(node);
    return reply;
}

RelayReply RelayReply::checkPasswordFirst(PasswordCheck::Work work) {
    // The 503 is what a client would see if this reply were sent without the work being run. The
    // work is shared and const, so copies of the reply do not copy it.
    RelayReply reply = refusal(503, "Busy");
    reply.passwordWork = std::make_shared<const PasswordCheck::Work>(std::move(work));
    return reply;
}

RelayReply RelayReply::backOff(unsigned status, const std::string& reason, double seconds) {
    RelayReply reply = refusal(status, reason);
    reply.pauseSeconds = seconds;
    return reply;
}

}  // namespace relay
