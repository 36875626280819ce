#pragma once
// The connection class of the Wi-Fi transfer server: what each request to the web root gets — a
// file, an index page of a folder with the upload form of the current upload mode, or the storing
// of an upload, streamed piece by piece into the web root. A stored upload posts "NewFileUploaded"
// on the main thread before the reply is made, so its observers' work is done when the browser gets
// its page.
//
// Upload names are cut to their last component (on "/" and "\"); an upload that names no file
// stores nothing. A name that cannot be stored as sent ("." and "..", one holding a NUL byte, one
// longer than a file name may be, or the name of one of the server's own files: the page it answers
// for a folder, index.html, and the logo that page shows) is refused: nothing is stored and
// the folder's page is answered, led by the reason, with the status 400. Paths outside the web root
// answer 404. An upload is stored only whole: it is written in a folder of the server's own beside
// the web root (partFolder), which no request can reach, list or name, under a name of its own, and
// that very file takes its place (replacing a file of that name) once its body has come to its
// closing boundary. One whose connection closes midway leaves nothing behind; one whose body ends
// before its closing boundary (inside its part header too) is not stored and is answered with the
// folder's page led by the reason, with the status 400. An upload the device cannot store (its disk
// full) is removed at once and answered likewise with the status 507 (500 for other failures). While
// uploads are held (holdUploads), one is read but not stored and is answered 409, led by the hold's
// notice.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/services/HTTPServer.h"

class MyHTTPConnection : public svc::HTTPConnection {
public:
    static constexpr const char* kNewFileUploaded = "NewFileUploaded";
    // The logo the index page shows, which the server's set-up puts in the web root.
    static constexpr const char* kLogoFile = "logo.png";

    // uploadType: 0 backup restore, 1 icon set, 2 bank file. Process-wide; every connection reads it.
    static void allowHTTPPostOnServer(bool allowed, int uploadType);
    static bool isPostAllowed();
    static int postType();
    // While held, every upload that ends is refused with `notice` (a restore waits for the person's
    // answer to one already received); a release or the next start of the server ends the hold.
    static void holdUploads(const std::string& notice);
    static void releaseUploads();

    // The name the upload took whose "NewFileUploaded" is being posted (main thread); empty outside
    // that notice. An observer looks at this file, never at another that happens to be there.
    static const std::string& storedUpload();

    // The folder beside the web root `documentRoot` in which uploads are written until they have
    // arrived whole.
    static std::string partFolder(const std::string& documentRoot);

    MyHTTPConnection() = default;
    ~MyHTTPConnection() override;

    bool isBrowseable(const std::string& path) const;
    bool supportsPOST(const std::string& path, std::uint64_t contentLength) override;
    void processPostDataChunk(std::string_view piece) override;
    std::optional<svc::HTTPResponse> httpResponseForURI(const std::string& path) override;
    std::string createBrowseableIndex(const std::string& folderPath);

    // The quoted file name after the last "; filename=" of an upload's Content-Disposition line, as
    // sent; nullopt when the line has none.
    static std::optional<std::string> sentFileName(const std::string& dispositionLine);
    // The name an upload is stored under: the sent file name cut to its last component; nullopt when
    // none, when that is no plain name, when the sent name holds a NUL byte, when it is longer than a
    // file name may be, or when it is the name of one of the server's own files.
    static std::optional<std::string> uploadFileName(const std::string& dispositionLine);

private:
    // The file an upload is written to in the part folder until it has arrived whole (the X's made
    // unique).
    static constexpr const char* kPartFileName = "upload-XXXXXX.part";
    static constexpr const char* kPartFileSuffix = ".part";

    // Why an upload that came to the end of its body is not stored, before its bytes are looked at.
    struct Refusal {
        std::string notice;
        int status;
    };
    std::optional<Refusal> refusal(const std::optional<std::string>& name) const;
    void readPartHeader(std::string_view piece);
    void openUploadFile(std::string_view firstBytes);
    // Stores the upload; a page that says why when it could not be stored.
    std::optional<svc::HTTPResponse> finishUpload();
    bool storeWhole();
    void dropUpload(int error);
    void dropPartFile();
    svc::HTTPResponse storeFailurePage(int error);
    svc::HTTPResponse failurePage(const std::string& notice, int status);
    static Refusal cutShort();
    bool cutTrailer();
    bool closesTheBody(off_t afterBoundary) const;

    // The upload of the current request.
    std::string headerBytes_;                // the part header read so far
    std::vector<std::string> multipartData;  // boundary line, Content-Disposition, Content-Type, ...
    bool postHeaderOK = false;
    bool discarding_ = false;  // a body that is no upload of the form's shape, or one held
    std::string heldNotice_;   // the hold's notice when the request came
    int file_ = -1;            // the file being written
    std::string partPath_;     // its path, until it takes its place
    std::string filePath_;     // its place
    int storeError_ = 0;       // errno of a file that could not be made or written
    std::string notice_;       // leads the next index page
};
