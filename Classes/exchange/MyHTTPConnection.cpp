/*
 * Keeps the upload switch and upload type for the whole process, in atomics so that different
 * threads can set and read them.
 */
#include "Classes/exchange/MyHTTPConnection.h"

#include <atomic>

namespace {
std::atomic<bool> postAllowed{false};
std::atomic<int> uploadTypeInUse{0};
}  // namespace

void MyHTTPConnection::allowHTTPPostOnServer(bool allowed, int uploadType) {
    postAllowed = allowed;
    uploadTypeInUse = uploadType;
}

bool MyHTTPConnection::isPostAllowed() { return postAllowed; }

int MyHTTPConnection::postType() { return uploadTypeInUse; }
