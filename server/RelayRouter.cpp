/*
 * Answers rates and institution files on the calling thread and passes requests of the store to
 * its strand. Those go from dispatch through runStored to routeStored inside the batch. A reply
 * that carries password work makes checkPassword run it on the pool and send the same request
 * through runStored again with the verdict. Either way the reply leaves through `done`. The posted
 * lambdas hold `this`, so the router must outlive the work it posts.
 */
#include "server/RelayRouter.h"

#include <boost/asio/post.hpp>
#include <span>

#include "Platform/foundation/Log.h"
#include "server/JsonBody.h"
#include "server/LogText.h"

namespace relay {
namespace {

constexpr std::size_t kMaxSignalDev = 64;
constexpr std::size_t kMaxSignalTs = 128;
constexpr std::size_t kMaxRateCodes = 300;

// Compares whole segments. A true answer also proves that there are at least as many segments as
// the prefix has, which the subspan(3) calls rely on to stay in range.
bool startsWith(const std::vector<std::string>& segments, std::initializer_list<const char*> prefix) {
    if (segments.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const char* p : prefix) {
        if (segments[i++] != p) return false;
    }
    return true;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

RelayRouter::RelayRouter(Parts parts, std::optional<RatesTable> rates, std::optional<SiteData> siteData)
    : parts_(parts), rates_(std::move(rates)), siteData_(std::move(siteData)) {}

std::size_t RelayRouter::bodyLimit(const std::string& method, const RequestTarget& target) const {
    const auto& s = target.segments();
    if (startsWith(s, {"sync", "v1", "group"}))
        return parts_.groups.bodyLimit(method, std::span<const std::string>(s).subspan(3));
    return GroupApi::kBodyLimit;
}

bool RelayRouter::isStored(const RelayRequest& request) const {
    const auto& s = request.target.segments();
    // The exact count of three lets routeStored read s[2] unchecked. Any path admitted here needs
    // a matching branch there, since whatever is not a group request is treated as a change
    // signal.
    return startsWith(s, {"sync", "v1", "group"}) || (startsWith(s, {"signal", "v1"}) && s.size() == 3);
}

void RelayRouter::dispatch(RelayRequest request, Done done) {
    // On this path `done` is called before dispatch returns.
    if (!isStored(request)) {
        RelayReply reply;
        try {
            reply = route(request);
        } catch (const std::exception& e) {
            fnd::logf("Failure on %@ %@: %@", request.method, LogText::printable(request.target.path()),
                      LogText::printable(e.what()));
            reply = RelayReply::refusal(500, "Internal error");
        }
        return done(std::move(reply));
    }
    // Parsed before the post so that a large body does not hold up the store's strand. An empty
    // body is left unparsed, so both json and jsonError stay empty.
    if (!request.body.empty()) request.parseBody();
    // Shared because the request may be handled twice, before and after a password check, and
    // because the copyable std::function callbacks hold it.
    auto shared = std::make_shared<RelayRequest>(std::move(request));
    boost::asio::post(parts_.store, [this, shared, done = std::move(done)]() mutable {
        runStored(std::move(shared), std::move(done));
    });
}

void RelayRouter::runStored(std::shared_ptr<RelayRequest> request, Done done) {
    const std::string what = request->method + " " + request->target.path();
    parts_.batch.run(
        what, request->bodyBytes, [this, request] { return routeStored(*request); },
        [this, request, done = std::move(done)](RelayReply reply) mutable {
            // The request has not been answered yet: `done` moves on with it and is called after
            // the second pass or when the check cannot be run.
            if (reply.passwordWork) return checkPassword(std::move(request), reply, std::move(done));
            done(std::move(reply));
        });
}

void RelayRouter::watch(const std::string& node, std::shared_ptr<ChangeSignal::Watcher> watcher) {
    boost::asio::post(parts_.store, [this, node, watcher = std::move(watcher)] {
        // The group may have gone since the stream was granted.
        const auto group = ChangeSignal::groupName(node);
        if (!group || !parts_.groups.exists(*group)) return watcher->closed();
        // The current value is told first and the watcher registered after it. Both happen in one
        // handler on the strand where rings are handled, so no ring can fall between them and be
        // missed.
        watcher->changed(parts_.signal.value(node));
        parts_.signal.watch(node, watcher);
    });
}

// The slow check runs on the pool; the request is then handled again, with the verdict, on the
// store's strand. A full pool refuses at once.
void RelayRouter::checkPassword(std::shared_ptr<RelayRequest> request, const RelayReply& pending, Done done) {
    // Copied out of the pending reply, which is only a reference and may be gone by the time a
    // pool thread starts the work.
    auto work = pending.passwordWork;
    auto store = parts_.store;
    // Copies `done` instead of moving it, because the refusal at the end still needs it when the
    // pool takes no work.
    auto finish = [this, request, done](std::optional<PasswordCheck::Verdict> verdict) mutable {
        // No verdict means that the check threw, which is different from a check that ran and
        // turned the password down.
        if (!verdict) return done(RelayReply::refusal(500, "Internal error"));
        request->verdict = std::move(*verdict);
        runStored(std::move(request), std::move(done));
    };
    const bool queued = parts_.passwords.trySubmit([work, store, finish]() mutable {
        std::optional<PasswordCheck::Verdict> verdict;
        try {
            verdict = PasswordCheck::run(*work);
        } catch (const std::exception& e) {
            fnd::logf("Password check failed: %@", e.what());
        }
        // Back to the strand before the request is touched again, since runStored works on the
        // store's state.
        boost::asio::post(store, [finish, verdict = std::move(verdict)]() mutable { finish(std::move(verdict)); });
    });
    // When the pool refuses the work, `finish` never runs, so `done` is not called twice. The
    // client is told to wait one second.
    if (!queued) done(RelayReply::backOff(503, GroupApi::kBusy, 1));
}

RelayReply RelayRouter::routeStored(const RelayRequest& request) {
    const auto& s = request.target.segments();
    if (startsWith(s, {"sync", "v1", "group"}))
        return parts_.groups.handle(request, std::span<const std::string>(s).subspan(3));
    return changeSignal(request, s[2]);
}

RelayReply RelayRouter::route(const RelayRequest& request) const {
    const auto& s = request.target.segments();
    const bool get = request.method == "GET";
    // Five segments are "api", "v1", "rate" and the two codes. A method other than GET falls
    // through to the 404.
    if (get && startsWith(s, {"api", "v1", "rate"}) && s.size() == 5) return rate(s[3], s[4]);
    if (get && startsWith(s, {"api", "v1", "rates"}) && s.size() == 5) return rates(s[3], s[4]);
    if (get && startsWith(s, {"siteData"}) && s.size() == 2) return siteFile(s[1]);
    return RelayReply::refusal(404, "No such request");
}

RelayReply RelayRouter::changeSignal(const RelayRequest& request, const std::string& node) {
    const auto group = ChangeSignal::groupName(node);
    if (!group) return RelayReply::refusal(404, "No such node");
    if (request.method != "GET" && request.method != "PATCH") return RelayReply::refusal(405, "Method not allowed");
    RelayReply admitted = parts_.groups.checkMember(request, *group, request.target.query("pwd").value_or(""),
                                                    request.target.query("deviceId").value_or(""));
    // A reply carrying password work does not count as succeeded either, so it is returned from
    // here and runStored acts on it.
    if (!admitted.succeeded()) return admitted;
    if (request.method == "GET") return RelayReply::eventStream(node);

    // The body was read on the connection's thread; an empty one was not.
    const auto& body = request.json;
    // With an empty body there is no parse error to quote, so the general text stands in.
    if (!body) return RelayReply::refusal(400, request.jsonError.empty() ? "Malformed JSON" : request.jsonError);
    const auto dev = JsonBody::text(*body, "dev", kMaxSignalDev);
    if (!dev || !GroupApi::validName(*dev)) return RelayReply::refusal(400, "Missing or invalid field: dev");
    fnd::ValueDict values{{"dev", *dev}};
    // ts is optional: it may be absent, but one that is present and unusable refuses the whole
    // ring.
    if (body->contains("ts")) {
        const auto ts = JsonBody::text(*body, "ts", kMaxSignalTs);
        if (!ts) return RelayReply::refusal(400, "Missing or invalid field: ts");
        values["ts"] = *ts;
    }
    parts_.signal.update(node, values);
    return RelayReply::success();
}

RelayReply RelayRouter::rate(const std::string& fromText, const std::string& toText) const {
    const auto from = RatesTable::currencyCode(fromText);
    const auto to = RatesTable::currencyCode(toText);
    if (!from || !to) return RelayReply::refusal(400, "Invalid currency code");
    // A service started without a rates file gives the same 404 as a pair the table lacks.
    const auto value = rates_ ? rates_->rate(*from, *to) : std::nullopt;
    if (!value) return RelayReply::refusal(404, "No rate for " + *from + " to " + *to);
    return RelayReply::json(fnd::ValueDict{{"result", "success"}, {"rate", *value}});
}

RelayReply RelayRouter::rates(const std::string& codes, const std::string& homeText) const {
    const auto home = RatesTable::currencyCode(homeText);
    if (!home) return RelayReply::refusal(400, "Invalid currency code");
    fnd::ValueList list;
    std::size_t count = 0;
    std::size_t start = 0;
    // For "EUR,usd" (size 7) the first pass takes 0 to 3 and the second 4 to 7; start then becomes
    // 8 and the loop ends. The cap counts every code tried, including those left out, so it bounds
    // the work as well as the list.
    while (start <= codes.size() && count++ < kMaxRateCodes) {
        const std::size_t comma = std::min(codes.find(',', start), codes.size());
        const auto from = RatesTable::currencyCode(std::string_view(codes).substr(start, comma - start));
        start = comma + 1;
        // Codes that are not codes, or that the table has no rate for, are left out.
        const auto value = from && rates_ ? rates_->rate(*from, *home) : std::nullopt;
        if (!value) continue;
        fnd::Value entry;
        entry["from"] = *from;
        entry["rate"] = *value;
        list.push_back(std::move(entry));
    }
    return RelayReply::json(list);
}

RelayReply RelayRouter::siteFile(const std::string& name) const {
    const bool directory = name == "fiList.jsonz";
    // "fiList.jsonz" does not end in ".json", so it has to be let through by name. Other names are
    // refused before anything is read.
    if (!siteData_ || (!directory && !endsWith(name, ".json"))) return RelayReply::refusal(404, "No such file");
    auto contents = siteData_->read(name);
    if (!contents) return RelayReply::refusal(404, "No such file");
    return RelayReply::bytes(std::move(*contents), directory ? "application/octet-stream" : RelayReply::kJson);
}

}  // namespace relay
