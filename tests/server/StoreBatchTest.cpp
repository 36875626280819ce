// Requests of the store that are ready together share one commit: each gets its own answer, and
// only once its writes are committed; one that fails undoes only its own writes; the numbers of the
// group's operations stay gap-free; a transaction takes no more requests and bytes than its bounds.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Platform/foundation/Files.h"
#include "server/GroupStore.h"
#include "server/RelayFixture.h"
#include "server/StoreBatch.h"

namespace relaytest {
namespace {

namespace asio = boost::asio;
using relay::RelayReply;
using relay::StoreBatch;

struct ReaderCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// What a request's `done` saw when it was called.
struct BatchAnswer {
    unsigned status = 0;
    std::string body;
    int commitsSoFar = 0;
    long long rowsOthersSee = -1;
};

class StoreBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        relay::GroupRecord group;
        group.name = "Family";
        group.password.salt = "salt";
        group.password.hash = "hash";
        relay::DeviceRecord primary;
        primary.deviceId = "dev-A";
        ASSERT_TRUE(store.createGroup(group, primary));
        groupId = store.group("Family")->id;
        sqlite3_commit_hook(store.statements().db(), &StoreBatchTest::counted, this);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(fnd::Files::join(dir.path(), relay::GroupStore::kFileName).c_str(), &db,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        reader.reset(db);
    }

    void TearDown() override { sqlite3_commit_hook(store.statements().db(), nullptr, nullptr); }

    static int counted(void* self) {
        ++static_cast<StoreBatchTest*>(self)->commits;
        return 0;
    }

    // Operations another connection of the file sees: only committed ones.
    long long committedRows() const {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(reader.get(), "SELECT count(*) FROM Operation;", -1, &count, nullptr);
        sqlite3_step(count);
        const long long n = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        return n;
    }

    std::vector<long long> committedNumbers() const {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(reader.get(), "SELECT seq FROM Operation ORDER BY rowid;", -1, &q, nullptr);
        std::vector<long long> numbers;
        while (sqlite3_step(q) == SQLITE_ROW) numbers.push_back(sqlite3_column_int64(q, 0));
        sqlite3_finalize(q);
        return numbers;
    }

    // An upload as the service runs it: stores the operation and answers its number.
    RelayReply upload(const std::string& uuid) {
        const auto seq = store.appendOperation(groupId, {0, "dev-A", "payload of " + uuid}, uuid, "Any", 0);
        return RelayReply::json(fnd::ValueDict{{"seq", static_cast<long long>(seq.stored ? seq.seq : 0)}});
    }

    // Queues the work on the store's strand, as a request ready at this moment; runs nothing yet.
    void queue(StoreBatch& on, std::function<RelayReply()> work, std::size_t bodyBytes = 100) {
        const std::size_t index = answers.size();
        answers.emplace_back();
        asio::post(strand, [this, &on, work = std::move(work), bodyBytes, index] {
            on.run("POST /sync/v1/group/Family/update", bodyBytes, work, [this, index](RelayReply reply) {
                answers[index] = {reply.status, reply.body, commits, committedRows()};
            });
        });
    }

    TempDir dir;
    relay::GroupStore store{dir.path()};
    std::unique_ptr<sqlite3, ReaderCloser> reader;
    std::int64_t groupId = 0;
    int commits = 0;
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand = asio::make_strand(io);
    StoreBatch batch{store, strand};
    std::vector<BatchAnswer> answers;
};

TEST_F(StoreBatchTest, ReadyRequestsShareOneCommitAndAFailingOneUndoesOnlyItsOwnWrites) {
    queue(batch, [this] { return upload("U-1"); });
    queue(batch, [this] { return upload("U-2"); });
    queue(batch, [this]() -> RelayReply {
        upload("U-3");  // written, then the request fails: its number must not be used up
        throw relay::StoreError("disk full");
    });
    queue(batch, [] { return RelayReply::refusal(403, "Device not in the group"); });
    queue(batch, [this] { return upload("U-4"); });
    queue(batch, [this] { return upload("U-1"); });  // sent again: answered, not stored twice
    io.run();

    EXPECT_EQ(commits, 1);
    const std::vector<std::pair<unsigned, std::string>> expected = {
        {200, R"({"seq":1})"},
        {200, R"({"seq":2})"},
        {500, R"({"reason":"Store failure","result":"failure"})"},
        {403, R"({"reason":"Device not in the group","result":"failure"})"},
        {200, R"({"seq":3})"},
        {200, R"({"seq":0})"},
    };
    ASSERT_EQ(answers.size(), expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i].status, expected[i].first);
        EXPECT_EQ(answers[i].body, expected[i].second);
        // Answered only after the commit: the writes of all are there for anyone who reads.
        EXPECT_EQ(answers[i].commitsSoFar, 1);
        EXPECT_EQ(answers[i].rowsOthersSee, 3);
    }
    EXPECT_EQ(committedNumbers(), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(store.lastSeq(groupId), 3);
}

TEST_F(StoreBatchTest, AFullTransactionCommitsBeforeTheNextRequestAndAnswersItsOwn) {
    struct Case {
        const char* name;
        StoreBatch::Bounds bounds;
        std::vector<std::size_t> bodyBytes;
        std::vector<int> commitOfEach;  // the commit after which each request is answered
    } const cases[] = {
        {"by count", {3, 1u << 20}, {10, 10, 10, 10, 10, 10, 10}, {1, 1, 1, 2, 2, 2, 3}},
        // A body larger than the bound alone still goes, in a transaction of its own.
        {"by bytes", {100, 1000}, {600, 300, 200, 5000, 100}, {1, 1, 2, 3, 4}},
    };
    int uuid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreBatch bounded(store, strand, c.bounds);
        answers.clear();
        commits = 0;
        for (std::size_t bytes : c.bodyBytes)
            queue(
                bounded, [this, id = "B-" + std::to_string(++uuid)] { return upload(id); }, bytes);
        io.restart();
        io.run();
        const long long before = uuid - static_cast<long long>(c.bodyBytes.size());
        for (std::size_t i = 0; i < answers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(answers[i].status, 200u);
            EXPECT_EQ(answers[i].commitsSoFar, c.commitOfEach[i]);
            const auto answeredWithIt = std::count_if(c.commitOfEach.begin(), c.commitOfEach.end(),
                                                      [&](int commit) { return commit <= c.commitOfEach[i]; });
            EXPECT_EQ(answers[i].rowsOthersSee, before + answeredWithIt);
        }
        EXPECT_EQ(commits, c.commitOfEach.back());
    }
    std::vector<long long> gapFree(static_cast<std::size_t>(uuid));
    for (std::size_t i = 0; i < gapFree.size(); ++i) gapFree[i] = static_cast<long long>(i) + 1;
    EXPECT_EQ(committedNumbers(), gapFree);
}

}  // namespace
}  // namespace relaytest
