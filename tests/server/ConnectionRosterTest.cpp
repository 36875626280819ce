/*
 * Drives the roster through admissions, progress and departures and checks which connection it
 * picks to give up its place. Times are passed in with each call, so nothing waits on a real
 * clock. The members carry only an id, which idOf reads back from whatever the roster hands out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "server/ConnectionRoster.h"

namespace {

using relay::ConnectionRoster;
using Stage = ConnectionRoster::Stage;
using std::chrono::seconds;

struct RosteredConnection : ConnectionRoster::Member {
    explicit RosteredConnection(ConnectionRoster::Id connection) : id(connection) {}
    // Does nothing: the tests look at whom the roster chose, not at the closing.
    void evict() override {}
    ConnectionRoster::Id id;
};

// The cast holds because these tests admit only RosteredConnection; 0 can mean "none" because ids
// start at 1.
ConnectionRoster::Id idOf(const std::shared_ptr<ConnectionRoster::Member>& m) {
    return m ? static_cast<RosteredConnection&>(*m).id : 0;
}

// A roster of three at its bound, each connection at a stage and with its last progress; a fourth
// arrives: which one makes room.
TEST(ConnectionRosterTest, TheConnectionThatMadeTheLeastProgressMakesRoomForANewOne) {
    struct Member {
        Stage stage;
        int progressAt;  // seconds
    };
    struct Case {
        const char* name;
        std::vector<Member> members;  // ids 1, 2, 3
        ConnectionRoster::Id closed;  // 4: the newcomer
    };
    const Case cases[] = {
        {"the longest waiting", {{Stage::Waiting, 30}, {Stage::Waiting, 10}, {Stage::Waiting, 20}}, 2},
        {"never one being answered", {{Stage::Answering, 1}, {Stage::Waiting, 10}, {Stage::Waiting, 20}}, 2},
        {"a waiting one before an older stream",
         {{Stage::Streaming, 1}, {Stage::Waiting, 50}, {Stage::Answering, 1}},
         2},
        {"the newcomer rather than a member's stream",
         {{Stage::Streaming, 9}, {Stage::Streaming, 5}, {Stage::Answering, 1}},
         4},
        {"the newcomer when all are answered",
         {{Stage::Answering, 1}, {Stage::Answering, 2}, {Stage::Answering, 3}},
         4},
    };
    const auto start = ConnectionRoster::Clock::time_point{} + seconds(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRoster roster(3);
        std::vector<std::shared_ptr<RosteredConnection>> open;
        for (ConnectionRoster::Id id = 1; id <= c.members.size(); ++id) {
            open.push_back(std::make_shared<RosteredConnection>(id));
            // Null means that there was still room. All three come at the same moment, so only the
            // progress set below tells them apart.
            EXPECT_EQ(roster.admit(id, open.back(), start), nullptr);
            const Member& m = c.members[id - 1];
            roster.progressed(id, m.stage, start + seconds(m.progressAt));
        }
        open.push_back(std::make_shared<RosteredConnection>(4));
        // In the third case id 2 goes although its progress, at 50 seconds, is the latest: a
        // waiting connection ranks before a stream.
        EXPECT_EQ(idOf(roster.admit(4, open.back(), start + seconds(60))), c.closed);
        EXPECT_EQ(roster.size(), 3u);
    }
}

// A connection that made progress is no longer the stalest, and one that left frees its place.
TEST(ConnectionRosterTest, ProgressAndLeavingChangeWhoGoesNext) {
    const auto start = ConnectionRoster::Clock::time_point{} + seconds(1000);
    ConnectionRoster roster(2);
    auto a = std::make_shared<RosteredConnection>(1), b = std::make_shared<RosteredConnection>(2),
         c = std::make_shared<RosteredConnection>(3);
    roster.admit(1, a, start);
    roster.admit(2, b, start + seconds(1));
    roster.progressed(1, Stage::Waiting, start + seconds(2));  // a's request came and was answered
    // Id 2 last moved at second 1, id 1 at second 2. Taking also removes, so id 3 finds room in a
    // roster of two.
    EXPECT_EQ(idOf(roster.takeStalest()), 2u);
    EXPECT_EQ(roster.admit(3, c, start + seconds(3)), nullptr);
    roster.left(1);
    EXPECT_EQ(roster.size(), 1u);
    EXPECT_EQ(idOf(roster.takeStalest()), 3u);
    EXPECT_EQ(roster.takeStalest(), nullptr);
}

}  // namespace
