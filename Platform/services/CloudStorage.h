#pragma once
// The cloud-storage client of the backups: sign-in, and listing, download and upload of files in
// the person's storage. Requests run one at a time on the client's worker; every answer is handed
// to the main run loop. Settings:
//
//   CLOUD_APP_KEY  the app's client identifier at the service; empty (the default): no client
//   CLOUD_API_URL  base address of the service's calls; empty (the default): no client
//
// Calls, all POST with "Authorization: Bearer <token>":
//   <base>/files/list_folder           {"path": P}            -> listing
//   <base>/files/list_folder/continue  {"cursor": C}          -> listing
//   <base>/files/download?arg=A        A = {"path": P} as escaped JSON  -> the bytes
//   <base>/files/upload?arg=A          A = {"path", "mode", "autorename", "mute"}, the bytes as the
//                                      body  -> the file's metadata (JSON)
// A listing is {"entries": [{".tag": "file"|"folder"|"deleted", "name": N}], "cursor": C,
// "has_more": B}. Sign-in opens <base>/oauth2/authorize in the person's browser; the service sends
// the browser back to tiramobv://localhost/cloudAuth with the state and the access token (or an
// error) in the query. The token is kept in the keychain, never logged.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Value.h"

namespace svc {

struct CloudError {
    std::string route;    // what the service answered (status and text); empty when it answered nothing
    std::string network;  // why no answer came; empty when one came
};

struct CloudEntry {
    enum class Kind { File, Folder, Deleted };
    Kind kind = Kind::File;
    std::string name;
};

struct CloudListing {
    std::vector<CloudEntry> entries;
    std::string cursor;
    bool hasMore = false;
};

class CloudStorage {
public:
    template <typename T>
    using Answer = std::function<void(const std::optional<T>&, const CloudError&)>;

    // Whether an app key and an address are set, so that sign-in can be offered.
    static bool isConfigured();
    // Whether a signed-in client exists (an access token is kept).
    static bool isLinked();

    // Opens the service's sign-in page through `open` (the system's URL opener) with a fresh state.
    static bool startAuthorization(const std::function<bool(const std::string& url)>& open);
    enum class AuthResult { NotMine, Success, Cancel, Error };
    // The sign-in redirect; NotMine for any other URL. A redirect whose state is not the one of the
    // sign-in under way is an error.
    static AuthResult handleRedirectURL(const std::string& url, std::string* error = nullptr);
    // Forgets the access token.
    static void unlinkAndResetClients();

    static void listFolder(const std::string& path, Answer<CloudListing> answer);
    static void listFolderContinue(const std::string& cursor, Answer<CloudListing> answer);
    static void download(const std::string& path, Answer<fnd::Data> answer);
    // Write mode "overwrite", automatic renaming on, notifications not muted; answers the metadata.
    static void upload(const std::string& path, const fnd::Data& bytes, Answer<std::string> answer);

    // Tests: a token as if signed in; an empty one signs out.
    static void setAccessTokenForTesting(const std::string& token);
    static void waitForRequestsForTesting();
};

}  // namespace svc
