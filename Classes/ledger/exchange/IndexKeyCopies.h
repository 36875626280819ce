#pragma once
// An index of a table's integer primary key keeps a copy of each row's key among its own columns, which
// SQL always reads as the row id itself: only the file's pages show the copy. This reads them, walking
// the index's tree from its root page as the SQLite file format lays it out, and compares the copy in
// each entry with the row id the entry ends with.
//
// It answers only for what it can read plainly: a file with bytes reserved at the end of its pages, an
// entry that runs on over pages of its own, or a tree it cannot walk (a damaged one) answer nothing,
// and the index is then made anew from its rows. Any thread; it only reads the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class IndexKeyCopies {
public:
    // Whether every entry of the index whose tree starts at `rootPage` of the database file at `path`
    // holds, as its column `column` (0 the first), the row id it ends with; nothing when it cannot tell.
    static std::optional<bool> matchTheRowIds(const std::string& path, std::uint32_t rootPage, std::size_t column);
};
