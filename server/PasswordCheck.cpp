/*
 * Does the hashing for one piece of work, either making a new hash or testing a stored one.
 */
#include "server/PasswordCheck.h"

namespace relay {

PasswordCheck::Verdict PasswordCheck::run(const Work& work) {
    Verdict verdict;
    verdict.groupId = work.groupId;
    if (!work.stored) {
        verdict.made = PasswordHash::make(work.password);
        verdict.salt = verdict.made->salt;
        verdict.fingerprint = verdict.made->fingerprint(work.password);
        verdict.matches = true;
        return verdict;
    }
    verdict.salt = work.stored->salt;
    // Filled in for a wrong password too, so a fingerprint means nothing unless matches is true.
    verdict.fingerprint = work.stored->fingerprint(work.password);
    verdict.matches = work.stored->matches(work.password);
    return verdict;
}

}  // namespace relay
