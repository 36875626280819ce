#include "Classes/screens/exchange/URLCommands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/BackupFile.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/screens/app/Suicide.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Application.h"

namespace {

constexpr const char* kImportPath = "/importDatabase";
constexpr const char* kRestorePath = "/restoreDatabase";
constexpr std::array<const char*, 6> kBankFileExtensions = {"ofx", "qfx", "OFX", "QFX", "CSV", "csv"};

std::optional<std::string>& pending() {
    static std::optional<std::string> url;
    return url;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A backup document: a file under a name the app gives its backups.
bool isBackupDocument(const URLCommands::Parts& parts) { return BackupFile::hasBackupName(lastComponent(parts.path)); }

bool isRestoreCommand(const URLCommands::Parts& parts) {
    return parts.path == kImportPath || parts.path == kRestorePath || isBackupDocument(parts);
}

bool isBankFile(const std::string& extension) {
    return std::any_of(kBankFileExtensions.begin(), kBankFileExtensions.end(),
                       [&](const char* e) { return extension == e; });
}

// The parts of a URL as URLCommands::parse reads them, but for its query: `query` is set to a view
// of it in `url`, which a long restore link need not have copied.
URLCommands::Parts partsOf(std::string_view url, std::string_view& query) {
    URLCommands::Parts parts;
    constexpr std::string_view kFileScheme = "file://";
    query = {};
    if (url.starts_with(kFileScheme)) {
        parts.isFile = true;
        parts.path = url.substr(kFileScheme.size());
    } else {
        const auto schemeEnd = url.find("://");
        std::string_view rest = schemeEnd == std::string_view::npos ? url : url.substr(schemeEnd + 3);
        if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
        if (const auto question = rest.find('?'); question != std::string_view::npos) {
            query = rest.substr(question + 1);
            rest = rest.substr(0, question);
        }
        const auto slash = schemeEnd == std::string_view::npos ? 0 : rest.find('/');
        parts.path = slash == std::string_view::npos ? "" : rest.substr(slash);
    }
    const std::string name = lastComponent(parts.path);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        parts.extension = name.substr(dot + 1);
    return parts;
}

// The restore link's container, its query as URL-safe Base64, decoded as the restore reads it;
// `query` must outlive the pieces. Links may leave the padding off or carry it escaped ("%3D"); it
// is put back as it should be. Anything else gives no bytes past the first that is no Base64, which
// the restore refuses like any damaged container.
MangleDemangle::Pieces containerOfQuery(std::string_view query) {
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        if (query.ends_with("=")) query.remove_suffix(1), trimmed = true;
        if (query.ends_with("%3D") || query.ends_with("%3d")) query.remove_suffix(3), trimmed = true;
    }
    // Whole groups of four characters, then the last group padded: padding anywhere else is none.
    const std::string_view groups = query.substr(0, query.size() - query.size() % 4);
    std::string last(query.substr(groups.size()));
    if (!last.empty()) last.resize(4, '=');
    return [groups, last = std::move(last), at = std::size_t{0}, lastGiven = false, decoded = fnd::Data{}](
               unsigned char* into, std::size_t room) mutable -> std::optional<std::size_t> {
        std::string_view next;
        if (at < groups.size()) {
            next = groups.substr(at, room / 3 * 4);  // no more bytes than `room`
            at += next.size();
            if (next.find('=') != std::string_view::npos) return std::nullopt;
        } else if (!lastGiven) {
            next = last;
            lastGiven = true;
        }
        if (next.empty()) return 0;
        if (!fnd::Base64::decodeInto(next, fnd::Base64::Alphabet::UrlSafe, decoded)) return std::nullopt;
        std::copy(decoded.begin(), decoded.end(), into);
        return decoded.size();
    };
}

// The container a restore command carries, read as the restore goes: a ".bv" document's file, else
// its link's query (in `query`, a view of the link's text, which must outlive the pieces).
MangleDemangle::Pieces containerOf(const URLCommands::Parts& parts, std::string_view query) {
    if (!isBackupDocument(parts)) return containerOfQuery(query);
    // Nothing to read where no document is, or one too large to be a backup.
    const auto size = parts.isFile ? fnd::Files::size(parts.path) : std::nullopt;
    if (!size || *size > BackupContainer::Limits{}.maxContainerBytes) return containerOfQuery({});
    return MangleDemangle::piecesOfFile(parts.path);
}

// A document's bytes; nothing for a URL that names no readable file or one too large to be a backup.
std::optional<std::string> documentContents(const URLCommands::Parts& parts) {
    if (!parts.isFile) return std::nullopt;
    const auto size = fnd::Files::size(parts.path);
    if (!size || *size > BackupContainer::Limits{}.maxContainerBytes) return std::nullopt;
    return fnd::Files::read(parts.path);
}

void showFailure(const std::string& message) {
    ui::AlertView::make(LedgerRestore::kFailureTitle, message, nullptr, L("OK"))->show();
}

void askToRestore(const std::string& url, const std::string& title, const std::string& message) {
    // A later URL replaces the one waiting for its answer.
    if (pending() && *pending() != url) ui::Application::discardDocument(*pending());
    pending() = url;
    auto alert = ui::AlertView::make(title, message, nullptr, L("No"), {L("Yes")});
    alert->setHandler([](ui::AlertView&, int index) { URLCommands::alertView(index); });
    alert->show();
}

bool loadBankFile(const std::string& url, const URLCommands::Parts& parts) {
    const std::string name = lastComponent(parts.path);
    const auto contents = documentContents(parts);
    ui::Application::discardDocument(url);  // its contents are read
    if (name.empty() || name == "." || name == ".." || !contents) {
        fnd::logf("Couldn't read the bank file %@", parts.path);
        return false;
    }
    Utilities::cleanUpImportDir();
    const std::string target = fnd::Files::join(Utilities::theImportDir(), name);
    if (!fnd::Files::writeAtomically(target, *contents)) {
        fnd::logf("Couldn't write the bank file %@", target);
        return false;
    }
    fnd::logf("Import data file: %@", target);
    ui::AlertView::make(L("OFX/QFX/CSV data loaded"),
                        L("Please go to the Accounts->Import screen to review and import the data into an Account."),
                        nullptr, L("OK"))
        ->show();
    return true;
}

}  // namespace

URLCommands::Parts URLCommands::parse(const std::string& url) {
    std::string_view query;
    Parts parts = partsOf(url, query);
    parts.query = query;
    return parts;
}

bool URLCommands::openURL(const std::string& url) {
    // No file, container or name holds a NUL character: a URL that does is no command.
    if (url.find('\0') != std::string::npos) {
        fnd::Log::write("Ignored a URL holding a NUL character");
        return false;
    }
    const Parts parts = parse(url);
    if (parts.path == kImportPath) {
        askToRestore(url, L("Import from Brivane Free?"),
                     L("You are about to import your data from Brivane Free. This will overwrite all existing data "
                       "in Brivane. Would you like to continue?"));
        return true;
    }
    if (isRestoreCommand(parts)) {
        std::string message =
            L("You are about to restore a previous backup into Brivane. This will overwrite all "
              "existing data in Brivane. Would you like to continue?");
        // A document is named as the person knows it: a dropped one keeps its name in the inbox.
        if (parts.isFile && isBackupDocument(parts))
            message += "\n\n" + BackupFile::describe(lastComponent(parts.path), parts.path);
        askToRestore(url, L("Restore from Brivane Backup?"), message);
        return true;
    }
    if (isBankFile(parts.extension)) return loadBankFile(url, parts);
    return false;
}

void URLCommands::alertView(int buttonIndex) {
    std::optional<std::string> url;
    url.swap(pending());
    if (!url) return;
    std::string_view query;
    const Parts parts = partsOf(*url, query);
    const bool confirmed = buttonIndex != 0 && isRestoreCommand(parts);
    // What the document or the link holds is read as the restore goes.
    const LedgerRestore::Result result =
        confirmed ? LedgerRestore::restore(containerOf(parts, query)) : LedgerRestore::Result{};
    ui::Application::discardDocument(*url);  // answered, and what it holds read
    if (!confirmed) return;
    const bool importCommand = parts.path == kImportPath;
    if (!result.ok()) {
        showFailure(result.message);
        return;
    }
    Suicide::commit(LedgerRestore::restartTitle(importCommand ? L("Import successful") : L("Restore successful")));
}

std::optional<std::string> URLCommands::importURL() { return pending(); }

void URLCommands::resetForTesting() { pending().reset(); }
