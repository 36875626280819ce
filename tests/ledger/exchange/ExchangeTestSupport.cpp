/*
 * Gives the backup, restore and upload tests their means of comparison and their staging. Ledger
 * rows and files are turned into maps of text that can be taken before and after an operation and
 * compared directly. The Wi-Fi helpers talk to the server of this process, with a request from a
 * second thread or, for a broken upload, over a raw connection. SecondDevice and FileSizeLimit
 * change state of the whole process and put it back in their destructors, so they have to live
 * just as long as the change is wanted.
 */
#include "ledger/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/ledger/exchange/ZipWriter.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqlStatement.h"
#include "support/LoopbackClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

namespace testenv {

std::map<std::string, std::vector<std::string>> ledgerRows() {
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> tables;
    fnd::SqlStatement list(Utilities::theDateBase(),
                           "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
    while (list.step()) tables.push_back(list.columnText(0));
    for (const auto& table : tables) {
        fnd::SqlStatement stmt(Utilities::theDateBase(), "SELECT * FROM \"" + table + "\" ORDER BY rowid;");
        auto& out = rows[table];
        while (stmt.step()) {
            std::string row;
            // NULL is spelled out to keep it apart from an empty text, and the bar after each
            // value marks where it ends: NULL, "" and 5 give "NULL||5|".
            for (int i = 0; i < stmt.columnCount(); ++i) row += (stmt.isNull(i) ? "NULL" : stmt.columnText(i)) + "|";
            out.push_back(row);
        }
    }
    return rows;
}

namespace {

// Size and digest: enough to tell files apart, short enough to read in a failure.
std::string fingerprint(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes, MD5 " + MangleDemangle::md5AsHexString(bytes);
}

}  // namespace

std::map<std::string, std::string> ledgerFiles() {
    std::map<std::string, std::string> files;
    const std::string documents = fnd::Files::documentsDir();
    for (const auto& name : fnd::Files::list(documents)) {
        const std::string path = fnd::Files::join(documents, name);
        if (!fnd::Files::isDirectory(path)) files[name] = fingerprint(fileText(path));
    }
    const std::string receipts = fnd::Files::join(documents, "Receipts");
    for (const auto& name : fnd::Files::list(receipts))
        files["Receipts/" + name] = fingerprint(fileText(fnd::Files::join(receipts, name)));
    return files;
}

fnd::Data containerOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = fnd::Files::join(fnd::Files::tempDir(), "handmade.zip");
    {
        // The block ends the writer's life before the file is read back, so that fileText() does
        // not meet an archive still being written.
        ZipWriter zip(path);
        for (const auto& [name, bytes] : entries) zip.addData(name, bytes);
    }
    const std::string zipped = fileText(path);
    fnd::Files::remove(path);
    int padding = MangleDemangle::kPKCS7Padding;
    return MangleDemangle::mangle(fnd::Data(zipped.begin(), zipped.end()), MangleDemangle::backupKey(), padding)
        .value_or(fnd::Data());
}

std::string fileText(const std::string& path) { return fnd::Files::read(path).value_or(""); }

namespace {
std::string beside(const std::string& documents) {
    return (std::filesystem::path(documents).parent_path() / "Documents-second").string();
}
}  // namespace

SecondDevice::SecondDevice() : first_(fnd::Files::documentsDir()) {}

SecondDevice::~SecondDevice() {
    // Switches back before removing, so that Documents does not point at a folder that is gone.
    fnd::Files::setDocumentsDir(first_);
    fnd::Files::remove(beside(first_));
}

void SecondDevice::enter() const { fnd::Files::setDocumentsDir(beside(first_)); }

fnd::URLResponse wifiRequest(fnd::URLRequest request, const std::string& path, bool withCode) {
    const std::string code = withCode ? "/" + Utilities::getWWWAccessCode() : "";
    request.url = "http://127.0.0.1:" + std::to_string(Utilities::getWWWPort()) + code + path;
    request.timeoutSeconds = 30;
    // The load blocks its thread until the answer is there; done on this thread it would keep the
    // main run loop from running meanwhile. The request is captured by value, and a failed load is
    // reported and answered with an empty response.
    auto answer = std::async(std::launch::async, [request] {
        std::string error;
        auto response = fnd::URLLoader::load(request, &error);
        if (!response) ADD_FAILURE() << request.url << ": " << error;
        return response.value_or(fnd::URLResponse{});
    });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        fnd::RunLoop::main().runUntilIdle();
    return answer.get();
}

fnd::URLResponse wifiGet(const std::string& path, bool withCode) { return wifiRequest({}, path, withCode); }

std::string uploadFormBody(const std::string& boundary, const std::string& fileName, const std::string& bytes,
                           const std::string& button) {
    // Each part opens with "--" and the boundary, and the closing one has "--" after it too. The
    // line break in front of a boundary belongs to the boundary, so the file's bytes arrive
    // without an added end of line.
    return "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
           "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"button\"\r\n\r\n" + button + "\r\n--" + boundary + "--\r\n";
}

namespace {

constexpr const char* kFormBoundary = "----BrowserBoundary7MA4YWxkTrZu0gW";

// Whether `done` holds within a long while, asked again and again: the server works on a thread of
// its own, and a busy machine may keep it waiting.
bool holdsWithin20s(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

fnd::URLResponse wifiUpload(const std::string& fileName, const std::string& bytes, bool withCode) {
    fnd::URLRequest request;
    request.method = "POST";
    request.headers["Content-Type"] = std::string("multipart/form-data; boundary=") + kFormBoundary;
    request.body = uploadFormBody(kFormBoundary, fileName, bytes);
    return wifiRequest(request, "/", withCode);
}

bool cutUpload(const std::string& fileName, const std::string& bytes) {
    const std::string root = Utilities::getWWWRoot();
    const std::string parts = MyHTTPConnection::partFolder(root);
    const auto before = fnd::Files::list(root);
    const std::string body = uploadFormBody(kFormBoundary, fileName, bytes);
    {
        // The connection is closed at the end of this block, and the wait inside it comes first:
        // closing earlier could leave the server with no part file to clean up.
        LoopbackClient browser(Utilities::getWWWPort());
        // The header promises the whole body but half of it follows, so the server is left
        // expecting more: of 1000 bytes announced, 500 are sent.
        const bool sent = browser.send("POST /" + Utilities::getWWWAccessCode() +
                                       "/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
                                       "boundary=" +
                                       kFormBoundary + "\r\nContent-Length: " + std::to_string(body.size()) +
                                       "\r\n\r\n" + body.substr(0, body.size() / 2));
        if (!sent || !holdsWithin20s([&] { return !fnd::Files::list(parts).empty(); })) return false;
    }
    return holdsWithin20s([&] { return fnd::Files::list(parts).empty() && fnd::Files::list(root) == before; });
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previousSoft_ = limit.rlim_cur;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit and leaves the hard one alone; a process may raise its soft limit
    // again up to the hard one, which the destructor relies on.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit goes back before the old handler does, so no write meets the low limit with the
    // signal active again.
    limit.rlim_cur = previousSoft_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

void receiveAsInitialData(const fnd::Data& container) {
    // The URL-safe alphabet has no character that JSON would need escaped, so the text can be put
    // between the quotes below as it is.
    const std::string state = fnd::Base64::encode(container, fnd::Base64::Alphabet::UrlSafe);
    LoopbackHttpServer relay([&](const LoopbackHttpServer::Request& request) {
        if (request.target.find("/state?") == std::string::npos)
            return LoopbackHttpServer::json(R"({"result": "failure"})");
        return LoopbackHttpServer::json(R"({"result": "success", "state": ")" + state + "\"}");
    });
    // Declared after the relay and so destroyed before it: the address is in force while the relay
    // is listening.
    const ScopedEnv address("BRIVANE_SYNC_URL", relay.baseUrl() + "/");
    SyncServer::receiveState();
}

}  // namespace testenv
