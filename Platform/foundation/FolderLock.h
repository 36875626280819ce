#pragma once
// One process at a time per folder: an exclusive lock on the folder itself, taken without waiting,
// held for the life of the object and dropped by the system when the process ends, however it
// ends. The holder may leave a short note in the folder (where it can be reached) for the starts
// that find the folder taken.
//
//   fnd::FolderLock lock(documents, ".brivane-address");
//   if (lock.state() == fnd::FolderLock::State::HeldElsewhere) report(lock.holderNote());
#include <string>

namespace fnd {

class FolderLock {
public:
    enum class State {
        Held,           // this object holds the lock
        HeldElsewhere,  // another process holds it; holderNote() tells what it left
        Failed,         // the folder cannot be locked; error() tells why
    };

    FolderLock(const std::string& folder, const std::string& noteName);
    ~FolderLock();  // removes the note and releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    // The holder's note ("" when it left none); only when the lock is held elsewhere.
    const std::string& holderNote() const { return holderNote_; }
    // The system's reason; only when the lock failed.
    const std::string& error() const { return error_; }
    // Leaves `note` for later starts, readable by the owner only; false when the lock is not held
    // here or the note cannot be written.
    bool leaveNote(const std::string& note);

private:
    std::string notePath_;
    int fd_ = -1;
    State state_ = State::Failed;
    std::string holderNote_;
    std::string error_;
};

}  // namespace fnd
