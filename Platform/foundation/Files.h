#pragma once
// Files and the app's folders: Documents, the temporary folder and the resources.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class Files {
public:
    static void setDocumentsDir(const std::string& path);  // created when missing
    static std::string documentsDir();
    static std::string documentsPath(const std::string& name);
    // The process's temporary folder: unless set, a private folder (0700) made with mkdtemp as
    // $TMPDIR/brivane-<pid>-XXXXXX on first use; "" when none could be made. A folder that is set
    // is created when missing and narrowed to its owner.
    static void setTempDir(const std::string& path);
    static std::string tempDir();
    // Removes the temporary folder this process made (at its end).
    static void removeTempDir();
    // Removes what earlier processes of this user left in $TMPDIR: folders brivane-<pid>-XXXXXX
    // whose process has ended. Answers how many went.
    static int removeStaleTempDirs();
    static void setResourcesDir(const std::string& path);
    static std::string resourcesDir();  // next to the executable, else the build tree's copy
    static std::string resourcePath(const std::string& name);
    // The default Documents folder: $XDG_DATA_HOME/brivane/Documents or ~/.local/share/brivane/Documents.
    static std::string defaultDocumentsDir();

    static bool exists(const std::string& path);
    static bool isDirectory(const std::string& path);
    static std::optional<std::uint64_t> size(const std::string& path);
    static bool createDirectory(const std::string& path);          // with intermediate folders
    static std::vector<std::string> list(const std::string& dir);  // entry names, sorted
    static bool remove(const std::string& path);                   // a file or a whole folder
    // Replaces `to`; on failure `why`, when given, receives the system's reason.
    static bool copy(const std::string& from, const std::string& to, std::string* why = nullptr);
    static bool move(const std::string& from, const std::string& to);
    static std::optional<std::string> read(const std::string& path);
    // Writes through a temporary file in the same folder and a rename.
    static bool writeAtomically(const std::string& path, std::string_view contents);
    static std::string join(const std::string& dir, const std::string& name);

    // Files and folders the app and the relay make are their owner's alone: the process's file
    // creation mask (set once at the start of a program).
    static void makeNewFilesPrivate();
    // Takes the group's and others' rights from `path` and from everything below it that this
    // user owns (symbolic links are not followed). Answers the paths it narrowed.
    static std::vector<std::string> narrowToOwner(const std::string& path);
};

}  // namespace fnd
