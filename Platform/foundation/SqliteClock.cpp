/*
 * Wraps SQLite's default VFS in one that answers the two time calls from Clock and hands the rest
 * to the wrapped one. install() runs the registration once per process: it finds the current
 * default, keeps it in pAppData and registers the wrapper in its place. From then on base() leads
 * the forwarded calls back to it.
 */
#include "Platform/foundation/SqliteClock.h"

#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <mutex>

#include "Platform/foundation/Clock.h"

namespace fnd {
namespace {

constexpr const char* kVfsName = "brivane-clock";
// Julian day number of 1970-01-01 00:00:00 UTC, in days and in milliseconds.
constexpr double kUnixEpochJulianDay = 2440587.5;
// 2440587.5 days times 86400000 ms a day.
constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000LL;

// SQLite keeps the pointer it is given at registration, so this object has to live as long as the
// process.
sqlite3_vfs clockVfs;

// 43200 seconds after the Unix epoch gives 2440587.5 + 0.5 = 2440588.0.
int currentTime(sqlite3_vfs*, double* julianDay) {
    *julianDay = kUnixEpochJulianDay + Clock::now() / 86400.0;
    return SQLITE_OK;
}

// Rounded, not cut: 1.9996 seconds adds 2000 ms to the epoch, not 1999.
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* julianMs) {
    *julianMs = kUnixEpochJulianMs + static_cast<sqlite3_int64>(std::llround(Clock::now() * 1000.0));
    return SQLITE_OK;
}

// Every other entry goes to the wrapped VFS; the file objects are the wrapped VFS's own, so
// szOsFile and the method table of each file stay the system's.
sqlite3_vfs* base() { return static_cast<sqlite3_vfs*>(clockVfs.pAppData); }

// The wrapped VFS gets itself as the first argument, because its methods may read their own fields
// through it.
int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    return base()->xOpen(base(), name, file, flags, outFlags);
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return base()->xDelete(base(), name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* res) { return base()->xAccess(base(), name, flags, res); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return base()->xFullPathname(base(), name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return base()->xDlOpen(base(), name); }
void xDlError(sqlite3_vfs*, int n, char* msg) { base()->xDlError(base(), n, msg); }
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return base()->xDlSym(base(), handle, symbol); }
void xDlClose(sqlite3_vfs*, void* handle) { base()->xDlClose(base(), handle); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return base()->xRandomness(base(), n, out); }
int xSleep(sqlite3_vfs*, int micros) { return base()->xSleep(base(), micros); }
int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return base()->xGetLastError ? base()->xGetLastError(base(), n, out) : 0;
}
int xSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr ptr) {
    return base()->xSetSystemCall(base(), name, ptr);
}
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* name) { return base()->xGetSystemCall(base(), name); }
const char* xNextSystemCall(sqlite3_vfs*, const char* name) { return base()->xNextSystemCall(base(), name); }

void registerClockVfs() {
    sqlite3_initialize();
    // Null asks for the default. Found before registering: afterwards the answer would be
    // clockVfs, which would forward to itself without end.
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    if (!system) return;
    clockVfs = sqlite3_vfs{};
    // SQLite looks at the version before using the later fields: xCurrentTimeInt64 needs 2, the
    // system call entries 3. Nothing beyond those is filled below, so no higher version is
    // claimed.
    clockVfs.iVersion = system->iVersion < 3 ? system->iVersion : 3;
    clockVfs.szOsFile = system->szOsFile;
    clockVfs.mxPathname = system->mxPathname;
    clockVfs.zName = kVfsName;
    clockVfs.pAppData = system;
    clockVfs.xOpen = xOpen;
    clockVfs.xDelete = xDelete;
    clockVfs.xAccess = xAccess;
    clockVfs.xFullPathname = xFullPathname;
    clockVfs.xDlOpen = xDlOpen;
    clockVfs.xDlError = xDlError;
    clockVfs.xDlSym = xDlSym;
    clockVfs.xDlClose = xDlClose;
    clockVfs.xRandomness = xRandomness;
    clockVfs.xSleep = xSleep;
    clockVfs.xCurrentTime = currentTime;
    clockVfs.xGetLastError = xGetLastError;
    clockVfs.xCurrentTimeInt64 = currentTimeInt64;
    clockVfs.xSetSystemCall = xSetSystemCall;
    clockVfs.xGetSystemCall = xGetSystemCall;
    clockVfs.xNextSystemCall = xNextSystemCall;
    // The 1 makes it the default for connections that name no VFS.
    sqlite3_vfs_register(&clockVfs, 1);
}

}  // namespace

void SqliteClock::install() {
    static std::once_flag once;
    std::call_once(once, registerClockVfs);
}

const char* SqliteClock::vfsName() { return kVfsName; }

}  // namespace fnd
