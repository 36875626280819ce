#pragma once
// The round trip every ledger the app makes survives: a backup of the open ledger, made as the app
// makes it, restored in its place by the app's own restore comes back with every row of every
// table, value for value and type for type. It does so on both of the restore's paths: taken as its
// file, as a backup of this version's own is, and carried row by row into a ledger the app makes, as
// every other backup is (an earlier version's, one worded otherwise).
#include <gtest/gtest.h>

namespace testenv {

// Backs the open ledger up and restores it in its place twice, once on each path; the ledger then
// stands as the second restore left it. Fails with, for each path, the rows that came back
// otherwise, or why the restore refused the backup or did not take the file as it stands.
testing::AssertionResult backupComesBackWhole();

}  // namespace testenv
