/*
 * Checks that a folder has one lock holder at a time and that the holder's note lasts only as long
 * as its lock. Two locks in one process stand in for two processes.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/FolderLock.h"
#include "support/TestEnv.h"

namespace {

using State = fnd::FolderLock::State;

class FolderLockTest : public testenv::AppTest {
protected:
    const std::string folder = fnd::Files::documentsDir();
    // "(none)" tells a missing note from an empty one.
    std::string note() const { return fnd::Files::read(fnd::Files::join(folder, "note")).value_or("(none)"); }
};

// A lock is per open of the folder, so a second one in this process meets the first as another
// process would.
TEST_F(FolderLockTest, OneHolderAtATimeWithItsNote) {
    {
        fnd::FolderLock first(folder, "note");
        ASSERT_EQ(first.state(), State::Held);
        fnd::FolderLock early(folder, "note");
        EXPECT_EQ(early.state(), State::HeldElsewhere);
        EXPECT_EQ(early.holderNote(), "");
        // Only the holder may leave a note, so this cannot overwrite the address others are to
        // read.
        EXPECT_FALSE(early.leaveNote("mine"));

        ASSERT_TRUE(first.leaveNote("http://127.0.0.1:5000/abc/"));
        fnd::FolderLock late(folder, "note");
        EXPECT_EQ(late.state(), State::HeldElsewhere);
        EXPECT_EQ(late.holderNote(), "http://127.0.0.1:5000/abc/");
    }
    // Locals are destroyed in reverse order, so first was the last of the three to go.
    EXPECT_EQ(note(), "(none)");  // the holder took its note away
    fnd::FolderLock next(folder, "note");
    EXPECT_EQ(next.state(), State::Held);
}

TEST_F(FolderLockTest, ANoteLeftByAnEndedHolderIsNotBelieved) {
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(folder, "note"), "http://127.0.0.1:1/old/\n"));
    fnd::FolderLock lock(folder, "note");
    ASSERT_EQ(lock.state(), State::Held);
    // Taking the lock is enough to remove the stale note.
    EXPECT_EQ(note(), "(none)");
}

TEST_F(FolderLockTest, AFolderThatIsNotThereCannotBeLocked) {
    fnd::FolderLock lock(fnd::Files::join(folder, "missing"), "note");
    EXPECT_EQ(lock.state(), State::Failed);
    // This is the system's own text for ENOENT.
    EXPECT_EQ(lock.error(), "No such file or directory");
    EXPECT_FALSE(lock.leaveNote("x"));
}

}  // namespace
