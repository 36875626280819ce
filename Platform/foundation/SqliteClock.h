#pragma once
// SQLite reads the time through its default VFS. install() registers, as the new default, a VFS
// that forwards everything to the system one except the current time, which it takes from
// fnd::Clock; so date('now'), datetime('now', 'localtime') and friends follow the manual clock
// in tests. 'localtime' keeps following TZ (after tzset()).

namespace fnd {

class SqliteClock {
public:
    // Idempotent and thread-safe. Call before opening a connection (open() does it).
    static void install();
    static const char* vfsName();
};

}  // namespace fnd
