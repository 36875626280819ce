#include "server/StoreBatch.h"

#include <boost/asio/post.hpp>

#include "Platform/foundation/Log.h"
#include "server/LogText.h"

namespace relay {
namespace {

RelayReply storeFailure() { return RelayReply::refusal(500, "Store failure"); }

}  // namespace

void StoreBatch::run(const std::string& what, std::size_t bodyBytes, const std::function<RelayReply()>& work,
                     Done done) {
    RelayReply reply;
    try {
        if (open_ && full(bodyBytes)) commit();
        if (!open_) open();
        openBytes_ += bodyBytes;
        StoreTransaction part(store_.statements());
        reply = work();
        part.commit();
    } catch (const StoreError& e) {
        fnd::logf("Store failure on %@: %@", LogText::printable(what), LogText::printable(e.what()));
        reply = storeFailure();
    } catch (const std::exception& e) {
        fnd::logf("Failure on %@: %@", LogText::printable(what), LogText::printable(e.what()));
        reply = RelayReply::refusal(500, "Internal error");
    }
    if (!open_) return done(std::move(reply));
    waiting_.emplace_back(std::move(reply), std::move(done));
}

// A request that alone passes the bounds still gets a transaction: it is the first of its own.
bool StoreBatch::full(std::size_t bodyBytes) const {
    if (waiting_.empty()) return false;
    return waiting_.size() >= bounds_.requests || openBytes_ + bodyBytes > bounds_.bodyBytes;
}

// The commit waits behind the store work that is ready now. A transaction committed early, when it
// was full, leaves its commit behind: that one then commits whatever is open by its turn.
void StoreBatch::open() {
    open_.emplace(store_.statements());
    openBytes_ = 0;
    boost::asio::post(strand_, [this] { commit(); });
}

void StoreBatch::commit() {
    if (!open_) return;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    bool committed = true;
    try {
        open_->commit();
    } catch (const StoreError& e) {
        fnd::logf("Store failure on committing %@ requests: %@", static_cast<long long>(waiting.size()),
                  LogText::printable(e.what()));
        committed = false;
    }
    open_.reset();
    for (auto& [reply, done] : waiting) done(committed ? std::move(reply) : storeFailure());
}

}  // namespace relay
