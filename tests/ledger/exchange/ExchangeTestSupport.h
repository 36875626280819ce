#pragma once
// What the backup and restore tests compare: the ledger's rows, the ledger's files on disk, and
// hand-made containers.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/URLLoader.h"
#include "Platform/foundation/Value.h"

namespace testenv {

// Every row of every table of the open ledger, as text, table by table in key order.
std::map<std::string, std::vector<std::string>> ledgerRows();

// A fingerprint (size and digest) of every file of Documents and of its receipts folder, by path
// relative to Documents: the ledger's files, the photos, and any working copy left beside them.
std::map<std::string, std::string> ledgerFiles();

// A container whose archive holds these entries (name, bytes), scrambled with the backup key.
fnd::Data containerOf(const std::vector<std::pair<std::string, std::string>>& entries);

std::string fileText(const std::string& path);  // "" when missing

// The second device of a backup's round trip: another Documents folder beside the tests' own. When
// this goes, the tests' own folder is back in place and the second one removed.
class SecondDevice {
public:
    SecondDevice();
    ~SecondDevice();
    SecondDevice(const SecondDevice&) = delete;
    SecondDevice& operator=(const SecondDevice&) = delete;
    // Makes the second folder the process's Documents; the caller then opens a fresh ledger there.
    void enter() const;

private:
    std::string first_;
};

// A request to the running Wi-Fi server from another thread, while this (main) thread runs the
// main run loop until the answer has come. `path` follows "http://ADDRESS:PORT"; withCode puts
// the server's access code in front of it.
fnd::URLResponse wifiRequest(fnd::URLRequest request, const std::string& path, bool withCode = true);
fnd::URLResponse wifiGet(const std::string& path, bool withCode = true);
// The body a browser's upload form sends: the file part (with its Content-Type) and the button part.
std::string uploadFormBody(const std::string& boundary, const std::string& fileName, const std::string& bytes,
                           const std::string& button = "Upload");
// While one lives, no file of this process grows past `bytes`: a write beyond it fails with EFBIG,
// as one to a full disk fails with ENOSPC (the signal such a write raises is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long previousSoft_;
    void (*previousHandler_)(int);
};

fnd::URLResponse wifiUpload(const std::string& fileName, const std::string& bytes, bool withCode = true);
// An upload of `bytes` as `fileName` cut off on its way, as a Wi-Fi transfer breaks off: the
// request and half the form's body are sent; once the server is writing it (a file has come into
// its part folder) the connection closes. Answers whether the part folder then came back to empty
// and the web root to what it held before, within a long while.
bool cutUpload(const std::string& fileName, const std::string& bytes);

// Receives `container` as the group's initial data (SyncServer::receiveState) from a relay that
// holds it as the state its primary sent.
void receiveAsInitialData(const fnd::Data& container);

}  // namespace testenv
