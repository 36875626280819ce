#pragma once
// The SQL access API over the one database connection, the Documents folders, dates and captions,
// option lists, exchange-rate look-ups and the Wi-Fi server controls.
#include <string>
#include <vector>

#include "Platform/foundation/RunLoop.h"

struct sqlite3;

class Utilities {
public:
    // ---- SQL access and the database folders ----
    static sqlite3* theDateBase();
    static bool initializeDb();
    static std::string getSingleValueFromSql(const std::string& sql, const std::string& errorMsg);
    static std::vector<std::string> getMultiValuesFromSql(const std::string& sql, const std::string& errorMsg);
    static bool runSql(const std::string& sql, const std::string& error);
    static void closeDataBase();
    static std::string theReceiptsDir();
    static std::string theIconsDir();
    static std::string theImportDir();
    static void cleanUpImportDir();
    static void doRoutineOneTimeWork(fnd::Timer* timer);
    // Closes the connection and forgets it without reopening (the file is about to be replaced or
    // removed); the next SQL call opens it again through the lazy open.
    static void detachDataBase();

    // ---- Dates, captions, option lists, exchange rates, Wi-Fi server controls ----
};
