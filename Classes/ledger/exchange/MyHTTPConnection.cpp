#include "Classes/ledger/exchange/MyHTTPConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <utility>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NotificationCenter.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> postAllowed{false};
std::atomic<int> uploadTypeInUse{0};

std::string uploadBeingPosted;  // main thread

std::mutex holdMutex;
std::string heldNotice;  // empty while uploads are not held

std::string currentHold() {
    std::lock_guard lock(holdMutex);
    return heldNotice;
}

// The longest file name the device's file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// A part header longer than this is no browser's: the body is then not stored.
constexpr std::size_t kMaxPartHeader = 16384;
constexpr std::size_t kTrailerBlock = 65536;

std::string modificationText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    std::tm tm{};
    ::localtime_r(&st.st_mtime, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::uint64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string entryLine(const std::string& folder, const std::string& name) {
    const std::string path = fnd::Files::join(folder, name);
    const bool isFolder = fnd::Files::isDirectory(path);
    const std::string shown = name + (isFolder ? "/" : "");
    const std::string link = svc::percentEncode(name) + (isFolder ? "/" : "");
    return fnd::format("<a href=\"%@\">%@</a>\t\t(%8.1f Kb, %@)<br />\n", fnd::HtmlEscape::text(link),
                       fnd::HtmlEscape::text(shown), static_cast<double>(sizeOf(path)) / 1024.0,
                       modificationText(path));
}

std::string uploadForm(int type) {
    const std::string head =
        "<form action=\"\" method=\"post\" enctype=\"multipart/form-data\" name=\"form1\" id=\"form1\">";
    const std::string upload = "<input type=\"submit\" name=\"button\" id=\"button\" value=\"Upload\" />";
    std::string html, label, button = upload;
    switch (type) {
        case 0:
            html += "<p style=\"color:red\">";
            html +=
                L("Warning: This is a dangerous operation!<br>At a minimum, make sure to backup current data from "
                  "your iPhone<br> before restoring a previous backup.</p>");
            label = "<label>Upload the backup file <b>Brivane.data</b>:&nbsp;&nbsp;";
            button = "<input type=\"submit\" name=\"button\" id=\"button\" value=\"Restore\" />";
            break;
        case 1:
            label = "<label>Upload the icons file <b>icons.zip</b>:&nbsp;&nbsp;";
            break;
        default:
            label = "<label>Upload OFX/QFX/CSV file:&nbsp;&nbsp;";
            break;
    }
    html += head + label + "<input type=\"file\" name=\"file\" id=\"file\" />" + "</label>" + "<label>" + button +
            "</label>" + "</form>";
    return html;
}

std::string contentTypeFor(const std::string& path) {
    static const std::vector<std::pair<std::string, std::string>> types{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".csv", "text/csv"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".zip", "application/zip"},
        {".pdf", "application/pdf"},
    };
    const std::string ext = fs::path(path).extension().string();
    for (const auto& [e, type] : types)
        if (e == ext) return type;
    return "application/octet-stream";
}

// The web root's logo is the app's icon drawn as SVG, under the name the index page asks for.
bool isSvg(const std::string& path) {
    char head[512];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    return got > 0 && std::string_view(head, static_cast<std::size_t>(got)).find("<svg") != std::string_view::npos;
}

}  // namespace

void MyHTTPConnection::allowHTTPPostOnServer(bool allowed, int uploadType) {
    postAllowed = allowed;
    uploadTypeInUse = uploadType;
    releaseUploads();
}

void MyHTTPConnection::holdUploads(const std::string& notice) {
    std::lock_guard lock(holdMutex);
    heldNotice = notice;
}

void MyHTTPConnection::releaseUploads() { holdUploads(""); }

std::string MyHTTPConnection::partFolder(const std::string& documentRoot) {
    fs::path root = fs::path(documentRoot).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    return (root.parent_path() / ("." + root.filename().string() + "-uploads")).string();
}

const std::string& MyHTTPConnection::storedUpload() { return uploadBeingPosted; }

bool MyHTTPConnection::isPostAllowed() { return postAllowed; }

int MyHTTPConnection::postType() { return uploadTypeInUse; }

// An upload that never finished (its connection closed midway) leaves nothing behind.
MyHTTPConnection::~MyHTTPConnection() { dropPartFile(); }

void MyHTTPConnection::dropPartFile() {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    if (!partPath_.empty()) ::unlink(partPath_.c_str());
    partPath_.clear();
}

bool MyHTTPConnection::isBrowseable(const std::string&) const { return true; }

bool MyHTTPConnection::supportsPOST(const std::string& path, std::uint64_t) {
    fnd::logf("POST:%@", path);
    if (!postAllowed) return false;
    headerBytes_.clear();
    multipartData.clear();
    postHeaderOK = false;
    heldNotice_ = currentHold();
    discarding_ = !heldNotice_.empty();  // a held upload is read, never written
    return true;
}

void MyHTTPConnection::processPostDataChunk(std::string_view piece) {
    if (discarding_) return;
    if (postHeaderOK) {
        if (file_ < 0) return;
        while (!piece.empty()) {
            const ssize_t written = ::write(file_, piece.data(), piece.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return dropUpload(written < 0 ? errno : ENOSPC);
            piece.remove_prefix(static_cast<std::size_t>(written));
        }
        return;
    }
    readPartHeader(piece);
}

// A file that cannot be written whole goes at once, so a full disk does not stay full; the rest of
// the body is read and dropped, and the answer says why.
void MyHTTPConnection::dropUpload(int error) {
    fnd::logf("Upload %@ could not be stored: %@", filePath_, std::string(std::strerror(error)));
    dropPartFile();
    storeError_ = error;
    discarding_ = true;
}

// The part header's lines end in CR LF; an empty line ends it, and what follows is the file's data.
void MyHTTPConnection::readPartHeader(std::string_view piece) {
    const std::size_t scanFrom = headerBytes_.size() > 0 ? headerBytes_.size() - 1 : 0;
    headerBytes_.append(piece);
    std::size_t lineStart = 0;
    for (const auto& line : multipartData) lineStart += line.size() + 2;
    for (std::size_t i = std::max(scanFrom, lineStart); i + 1 < headerBytes_.size(); ++i) {
        if (headerBytes_[i] != '\r' || headerBytes_[i + 1] != '\n') continue;
        std::string line = headerBytes_.substr(lineStart, i - lineStart);
        lineStart = i + 2;
        ++i;
        if (!line.empty()) {
            multipartData.push_back(std::move(line));
            continue;
        }
        postHeaderOK = true;
        openUploadFile(std::string_view(headerBytes_).substr(lineStart));
        headerBytes_.clear();
        return;
    }
    if (headerBytes_.size() > kMaxPartHeader) {
        fnd::Log::write("Upload refused: no part header");
        discarding_ = true;
        headerBytes_.clear();
    }
}

std::optional<std::string> MyHTTPConnection::sentFileName(const std::string& line) {
    const auto at = line.rfind("; filename=");
    if (at == std::string::npos) return std::nullopt;
    const std::string rest = line.substr(at + std::strlen("; filename="));
    const auto open = rest.find('"');
    if (open == std::string::npos) return std::nullopt;
    const auto close = rest.find('"', open + 1);
    return rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

std::optional<std::string> MyHTTPConnection::uploadFileName(const std::string& line) {
    auto sent = sentFileName(line);
    // The file system reads a name up to its first NUL, so such a name is not the one checked here.
    if (!sent || sent->find('\0') != std::string::npos) return std::nullopt;
    std::string name = std::move(*sent);
    if (const auto cut = name.find_last_of("/\\"); cut != std::string::npos) name = name.substr(cut + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return std::nullopt;
    // An upload never stands in for the server's own files: the page it answers for a folder and its logo.
    if (name == kIndexFile || name == kLogoFile) return std::nullopt;
    return name;
}

// The upload is written to a file of its own in the part folder, which no request reaches, and that
// file takes its place only once it has arrived whole: a file of the same name stays as it was until
// then, one cut short never stands under its name, and no other upload can name, replace or take
// the file this connection writes.
void MyHTTPConnection::openUploadFile(std::string_view firstBytes) {
    const auto name = multipartData.size() > 1 ? uploadFileName(multipartData[1]) : std::nullopt;
    if (!name) return;
    filePath_ = fnd::Files::join(documentRoot(), *name);
    const std::string folder = partFolder(documentRoot());
    fnd::Files::createDirectory(folder);
    std::string part = fnd::Files::join(folder, kPartFileName);
    file_ = ::mkostemps(part.data(), static_cast<int>(std::strlen(kPartFileSuffix)), O_CLOEXEC);
    if (file_ < 0) {
        fnd::logf("Upload %@ could not be created", *name);
        storeError_ = errno;
        discarding_ = true;
        return;
    }
    partPath_ = std::move(part);
    processPostDataChunk(firstBytes);
}

// The body ends with CR LF, the closing boundary and the form's button part: the file ends just
// before the second marker (CR LF + boundary line) counted from its end. The search goes back
// from the end block by block and stops at that marker. Answers whether the body was whole: the
// last marker is the closing boundary (the boundary line and "--"), as every form's body ends.
bool MyHTTPConnection::cutTrailer() {
    const std::string marker = "\r\n" + multipartData[0];
    const auto m = static_cast<off_t>(marker.size());
    const off_t p = ::lseek(file_, 0, SEEK_END);
    if (p < m) return false;
    int matches = 0;
    off_t candidate = p - m;  // the highest position still to examine
    std::string block;
    while (candidate >= 0 && matches < 2) {
        const off_t start = std::max<off_t>(0, candidate - static_cast<off_t>(kTrailerBlock) + 1);
        block.resize(static_cast<std::size_t>(candidate - start + m));
        if (::pread(file_, block.data(), block.size(), start) != static_cast<ssize_t>(block.size())) return false;
        off_t n = candidate;
        for (; n >= start && matches < 2; --n) {
            if (block.compare(static_cast<std::size_t>(n - start), marker.size(), marker) != 0) continue;
            if (matches == 0 && !closesTheBody(n + m)) return false;
            if (::ftruncate(file_, n) != 0) return false;
            ++matches;
            n -= m;
        }
        candidate = n;
    }
    return matches > 0;
}

bool MyHTTPConnection::closesTheBody(off_t afterBoundary) const {
    char dashes[2];
    return ::pread(file_, dashes, sizeof dashes, afterBoundary) == 2 && dashes[0] == '-' && dashes[1] == '-';
}

std::optional<svc::HTTPResponse> MyHTTPConnection::finishUpload() {
    fnd::logf("processing post data: %i", static_cast<std::int64_t>(requestContentLength));
    const auto name = multipartData.size() > 1 ? uploadFileName(multipartData[1]) : std::nullopt;
    fnd::logf("File name is : %@", name.value_or(""));
    auto refused = refusal(name);
    if (!refused && name && file_ >= 0 && !discarding_) {
        fnd::logf("data: %@", filePath_);
        if (!cutTrailer()) {
            refused = cutShort();
        } else if (storeWhole()) {
            fnd::Log::write("NewFileUploaded");
            uploadBeingPosted = *name;
            fnd::NotificationCenter::defaultCenter().post(kNewFileUploaded);
            uploadBeingPosted.clear();
        }
    }
    dropPartFile();
    headerBytes_.clear();
    multipartData.clear();
    postHeaderOK = false;
    discarding_ = false;
    heldNotice_.clear();
    requestContentLength = 0;
    const int error = std::exchange(storeError_, 0);
    if (refused) {
        fnd::logf("Upload not stored (%i): %@", static_cast<std::int64_t>(refused->status), refused->notice);
        return failurePage(refused->notice, refused->status);
    }
    if (error == 0) return std::nullopt;
    return storeFailurePage(error);
}

std::optional<MyHTTPConnection::Refusal> MyHTTPConnection::refusal(const std::optional<std::string>& name) const {
    // A hold that began while the body came in counts as well as one the request met.
    if (std::string held = currentHold(); !held.empty() || !heldNotice_.empty())
        return Refusal{held.empty() ? heldNotice_ : std::move(held), 409};
    if (!postHeaderOK) return cutShort();  // the body ended inside its part header
    const auto sent = multipartData.size() > 1 ? sentFileName(multipartData[1]) : std::nullopt;
    if (!name && sent && !sent->empty())
        return Refusal{L("This file name cannot be used on the device, so the file was not stored. Please rename "
                         "it and upload it again."),
                       400};
    return std::nullopt;
}

MyHTTPConnection::Refusal MyHTTPConnection::cutShort() {
    return {L("The file did not arrive whole, so it was not stored. Please upload it again."), 400};
}

// The whole upload takes its place under its name, in one step; false (and the reason kept) when
// it could not.
bool MyHTTPConnection::storeWhole() {
    const bool closed = ::close(std::exchange(file_, -1)) == 0;
    if (closed && ::rename(partPath_.c_str(), filePath_.c_str()) == 0) {
        partPath_.clear();
        return true;
    }
    storeError_ = errno;
    fnd::logf("Upload %@ could not be stored: %@", filePath_, std::string(std::strerror(storeError_)));
    return false;
}

// The folder's page, led by why the upload was not stored: 507 when the device has no room for it.
svc::HTTPResponse MyHTTPConnection::storeFailurePage(int error) {
    const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return failurePage(full ? L("The device has no room for this file, so it was not stored. Free some space on the "
                                "device and upload it again.")
                            : L("The file could not be stored on the device. Please upload it again."),
                       full ? 507 : 500);
}

svc::HTTPResponse MyHTTPConnection::failurePage(const std::string& notice, int status) {
    notice_ = notice;
    auto page = svc::HTTPResponse::page(createBrowseableIndex(documentRoot()));
    notice_.clear();
    page.status = status;
    return page;
}

std::optional<svc::HTTPResponse> MyHTTPConnection::httpResponseForURI(const std::string& path) {
    if (requestContentLength != 0)
        if (auto failed = finishUpload()) return failed;
    const auto file = filePathForURI(path);
    if (!file) return std::nullopt;
    if (fnd::Files::exists(*file) && !fnd::Files::isDirectory(*file)) {
        auto reply = svc::HTTPResponse::file(*file);
        reply.contentType = contentTypeFor(*file);
        if (reply.contentType == "image/png" && isSvg(*file)) reply.contentType = "image/svg+xml";
        return reply;
    }
    const auto folder = path == "/" ? std::optional<std::string>(documentRoot()) : itemPathForURI(path);
    if (!folder || !isBrowseable(*folder)) return std::nullopt;
    return svc::HTTPResponse::page(createBrowseableIndex(*folder));
}

std::string MyHTTPConnection::createBrowseableIndex(const std::string& folderPath) {
    std::string html = "<html><head>";
    html += "<title>Brivane App on iPhone</title>";
    html +=
        "<style>html {background-color:#eeeeee} body { background-color:#FFFFFF; "
        "font-family:Tahoma,Arial,Helvetica,sans-serif; font-size:18x; margin-left:15%; margin-right:15%; "
        "border:3px groove #006600; padding:15px; } </style>";
    html += "</head><body>";
    html += "<div><img src=\"" + std::string(kLogoFile) + "\"><h1>Brivane</h1></div><bq>";
    html += L("The following files are hosted live from the iPhone.");
    html += "</bq>";
    if (!notice_.empty()) html += "<p style=\"color:red\">" + fnd::HtmlEscape::text(notice_) + "</p>";
    html += "<p>";
    html += "<a href=\"..\">..</a><br />\n";
    if (fnd::Files::isDirectory(folderPath))
        for (const auto& name : fnd::Files::list(folderPath)) html += entryLine(folderPath, name);
    html += "</p>";
    if (supportsPOST(folderPath, 0)) html += uploadForm(postType());
    html += "</body></html>";
    return html;
}
