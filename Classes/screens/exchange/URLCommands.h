#pragma once
// What the app does with a URL or a document handed to it: the restore link ("/restoreDatabase",
// its container as the URL-safe Base64 query) and ".bv" backup documents ask "Restore from Brivane
// Backup?", "/importDatabase" asks its own confirmation, and both restore on "Yes"; a bank file
// (ofx, qfx or csv, all lower or all upper case) replaces the contents of the Import folder. The
// scheme and host of a URL are not examined. Main thread only.
#include <optional>
#include <string>

class URLCommands {
public:
    // The parts of a URL this handler looks at. A "file://" URL is a document: its path is the rest
    // of the text, as it stands.
    struct Parts {
        std::string path;
        std::string query;
        std::string extension;  // of the last path component, as spelled; "" when none
        bool isFile = false;
    };
    static Parts parse(const std::string& url);

    // Answers whether the URL was handled.
    static bool openURL(const std::string& url);
    // The answer to the restore or import confirmation: 0 is "No", any other button restores.
    static void alertView(int buttonIndex);
    // The URL waiting for that answer.
    static std::optional<std::string> importURL();
    static void resetForTesting();
};
