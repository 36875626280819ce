#include "Platform/foundation/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/foundation/Files.h"

namespace fnd {

FolderLock::FolderLock(const std::string& folder, const std::string& noteName)
    : notePath_(Files::join(folder, noteName)) {
    // A directory can be locked without writing to it, so a read-only folder gets a lock too.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        ::unlink(notePath_.c_str());  // a note left by a process that ended without removing it
        return;
    }
    const int failure = errno;
    ::close(fd_);
    fd_ = -1;
    if (failure != EWOULDBLOCK) {
        error_ = std::strerror(failure);
        return;
    }
    state_ = State::HeldElsewhere;
    holderNote_ = Files::read(notePath_).value_or("");
    while (!holderNote_.empty() && (holderNote_.back() == '\n' || holderNote_.back() == '\r')) holderNote_.pop_back();
}

FolderLock::~FolderLock() {
    if (fd_ < 0) return;
    ::unlink(notePath_.c_str());
    ::close(fd_);
}

bool FolderLock::leaveNote(const std::string& note) {
    if (state_ != State::Held) return false;
    // Written aside and renamed, so a reader sees the whole note or none.
    const std::string partial = notePath_ + ".partial";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string line = note + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (written && ::rename(partial.c_str(), notePath_.c_str()) == 0) return true;
    ::unlink(partial.c_str());
    return false;
}

}  // namespace fnd
