// Build-time tool: runs a SQL file into a new SQLite database file (the seed database among the
// app's resources). Usage: brivane_make_seed INPUT.sql OUTPUT.db
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct Closer {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
};

bool readFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    out = buf.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.sql OUTPUT.db\n", argv[0]);
        return 2;
    }
    std::string sql;
    if (!readFile(argv[1], sql)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string output = argv[2];
    const std::string partial = output + ".partial";
    std::remove(partial.c_str());
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(partial.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, Closer> handle(raw);
        if (rc != SQLITE_OK) {
            std::fprintf(stderr, "cannot create %s\n", partial.c_str());
            return 1;
        }
        // Set before the first table: every ledger copied from the seed gives back its free pages in
        // short steps (LedgerCompaction).
        sql = "PRAGMA auto_vacuum = INCREMENTAL;\n" + sql;
        char* error = nullptr;
        if (sqlite3_exec(handle.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", argv[1], error ? error : "unknown error");
            sqlite3_free(error);
            handle.reset();
            std::remove(partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
