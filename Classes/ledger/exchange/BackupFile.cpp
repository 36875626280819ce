/*
 * Recognises backup files by their extension and words the line that describes one to the person.
 * The extension list has a single home here, which hasBackupName searches.
 */
#include "Classes/ledger/exchange/BackupFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/FileSizeText.h"
#include "Platform/foundation/Format.h"

const std::vector<std::string>& BackupFile::extensions() {
    static const std::vector<std::string> kExtensions{"bv", "data"};
    return kExtensions;
}

bool BackupFile::hasBackupName(const std::string& name) {
    const auto dot = name.rfind('.');
    // A name that only starts with a dot, such as ".data", has no extension. The last dot counts,
    // so "Brivane (1).data" gives "data".
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions().begin(), extensions().end(), ext) != extensions().end();
}

std::string BackupFile::describe(const std::string& name, const std::string& path) {
    struct stat st {};
    // Without file details the name alone is still a usable description.
    if (::stat(path.c_str(), &st) != 0) return name;
    std::tm local{};
    ::localtime_r(&st.st_mtime, &local);
    // Hours and minutes take five characters and the closing null, so eight bytes are enough.
    char time[8];
    std::strftime(time, sizeof time, "%H:%M", &local);
    const std::string day = Utilities::getLocaleMediumDateFromNSDate(fnd::Date{static_cast<double>(st.st_mtime)});
    return fnd::format("%@, %@, %@ %@", name, fnd::fileSizeText(static_cast<std::uint64_t>(st.st_size)), day,
                       std::string(time));
}
