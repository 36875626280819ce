#pragma once
// The guides published as PDF files on the maker's web site, opened outside the app. The site is
// the setting GUIDES_URL (https only; default https://brivane.app); the paths are fixed.
#include <string>

class Guides {
public:
    static constexpr const char* kUserGuide = "/site/Brivane.pdf";
    static constexpr const char* kFAQ = "/site/FAQ.pdf";
    static constexpr const char* kFamilySyncGuide = "/site/BVFamilySync.pdf";
    static constexpr const char* kDataImportGuide = "/site/DataImport.pdf";

    // The guide's address: the configured site (an address that is not https:// is refused in
    // favour of the default, and logged) followed by the path.
    static std::string url(const std::string& path);
    // Hands the address to the system; the result is not awaited.
    static void open(const std::string& path);
};
