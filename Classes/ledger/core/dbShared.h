#pragma once
// What the files of class db share, and no other class uses: db.cpp (the file, the connection and
// the version check), dbSchemaSteps.cpp (the schema steps) and dbDataSteps.cpp (the data steps, which
// write through SubCategorySync and so sit above the write classes).
#include <optional>
#include <string>

struct sqlite3;

namespace dbshared {

inline constexpr const char* kUpgradeMessage = "Couldn't upgrade schema";

// The integer value of a version text: leading digits, 0 when there are none.
int integerValue(const std::string& text);

void beginTransaction();
void commitTransaction();
// The ledger keeps the version it has reached in its own file: written inside a step's transaction,
// it commits with the step, so a step that stopped half-way runs again and a finished one never does.
void recordVersion(int version);

bool tableExists(const std::string& table);
bool columnExists(const std::string& table, const std::string& column);

// While one lives on a thread, the schema steps run on that thread work on `handle`, a database
// apart from the ledger (the app's own schema being built): getDateBase answers it, version.plist is
// not written, and the steps act as for an upgrade, not a fresh install.
class ApartDatabase {
public:
    explicit ApartDatabase(sqlite3* handle);
    ~ApartDatabase();
    ApartDatabase(const ApartDatabase&) = delete;
    ApartDatabase& operator=(const ApartDatabase&) = delete;

private:
    sqlite3* previous_;
};
bool buildingApart();

// Remembers why the ledger cannot be used, so the raw open leaves the file alone, and says so
// (log and alert) unless this reason was said already.
void refuseLedger(const std::string& problem);

// An alert with one button and no delegate, shown through LedgerHooks. The upgrade alert is
// shown twice: at the start of the upgrade and again, with the completion message, after the
// data steps. The welcome alert is shown on tablets only.
struct Alert {
    std::string title;
    std::string message;
    std::string button;
};
void present(const Alert& alert);

// The upgrade under way, from the schema steps to the data steps one second later: the upgrade
// alert to complete, and whether the schema chain reached the current version.
void keepUpgradeAlert(const Alert& alert);
std::optional<Alert> takeUpgradeAlert();
void setChainReachedCurrent(bool reached);
bool chainReachedCurrent();

}  // namespace dbshared
