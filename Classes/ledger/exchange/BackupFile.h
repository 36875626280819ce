#pragma once
// The names the app gives its backup files, and the words that name one to the person. A backup
// downloaded over Wi-Fi is "Brivane.data", one sent by mail "Brivane.bv", one in cloud storage
// "<date>.bv"; a browser may add to the name ("Brivane (1).data"), never to the extension. Every
// door that takes backups takes them all.
#include <string>
#include <vector>

class BackupFile {
public:
    // The extensions, in lower case, of the files the app writes a backup container into.
    static const std::vector<std::string>& extensions();
    // Whether `name` ends in one of them (in any case).
    static bool hasBackupName(const std::string& name);
    // "<name>, <size>, <date and time>" of the file at `path`, shown under `name`: what a restore
    // question names.
    static std::string describe(const std::string& name, const std::string& path);
};
