#include "server/StoreBatch.h"

#include <boost/asio/post.hpp>

#include "Platform/foundation/Log.h"
#include "server/LogText.h"

namespace relay {
namespace {

RelayReply storeFailure() { return RelayReply::refusal(500, "Store failure"); }

}  // namespace

void StoreBatch::run(const std::string& what, const std::function<RelayReply()>& work, Done done) {
    RelayReply reply;
    try {
        if (!open_) {
            open_.emplace(store_.statements());
            boost::asio::post(strand_, [this] { commit(); });
        }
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

void StoreBatch::commit() {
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
