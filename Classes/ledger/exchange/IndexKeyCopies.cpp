/*
 * Answers whether an index's stored key copies equal the row ids, straight from the database
 * file's bytes. matchTheRowIds takes the page size from the file header and starts a Walk at the
 * root page. The walk goes depth first: tree reads a page, entryAt finds each cell's record and
 * record compares the two numbers. The first entry that differs or cannot be read ends the whole
 * walk, so a match means every entry reached was compared.
 */
#include "Classes/ledger/exchange/IndexKeyCopies.h"

#include <fstream>
#include <set>
#include <vector>

#include "Platform/foundation/Files.h"

namespace {

// How deep an index's tree may go before it is taken for a damaged one: far beyond any real file's.
constexpr int kDeepest = 40;
constexpr unsigned char kInteriorIndexPage = 2, kLeafIndexPage = 10;

// Takes at most four bytes, as the result has 32 bits: 0x10 0x00 gives 4096.
std::uint32_t bigEndian(const unsigned char* bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

// A variable-length integer of the file format at `at`: its length in bytes, 0 when it runs past `end`.
std::size_t varint(const unsigned char* bytes, std::size_t at, std::size_t end, std::uint64_t& value) {
    value = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        if (at + i >= end) return 0;
        const unsigned char b = bytes[at + i];
        // Eight bytes give seven bits each and the ninth gives all eight, which fills 64. A
        // shorter one ends at the first byte without its top bit: 0x81 0x00 is 1 << 7 | 0, so 128
        // in two bytes.
        if (i == 8) {
            value = value << 8 | b;
            return 9;
        }
        value = value << 7 | (b & 0x7f);
        if ((b & 0x80) == 0) return i + 1;
    }
    return 0;
}

// The bytes a value of `serialType` takes in a record; nothing for a type the format reserves.
std::optional<std::size_t> sizeOfType(std::uint64_t serialType) {
    static constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (serialType < 10) return kSizes[serialType];
    if (serialType < 12) return std::nullopt;
    // From 12 on the type carries the length, even for blobs and odd for text: 19 is a text of (19
    // - 12) / 2 = 3 bytes.
    return static_cast<std::size_t>((serialType - 12) / 2);
}

// The whole number a value of `serialType` at `bytes` holds; nothing when it holds another kind.
std::optional<std::int64_t> integerOf(std::uint64_t serialType, const unsigned char* bytes) {
    // Types 8 and 9 are the numbers themselves and take no bytes, so `bytes` is not read for them
    // and may point just past the record.
    if (serialType == 8) return 0;
    if (serialType == 9) return 1;
    if (serialType < 1 || serialType > 6) return std::nullopt;
    const std::size_t size = *sizeOfType(serialType);
    // The single byte 0xFE starts from all ones and becomes -2; starting from zero it would read
    // as 254.
    std::uint64_t value = (bytes[0] & 0x80) ? ~std::uint64_t{0} : 0;  // the sign, carried up
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return static_cast<std::int64_t>(value);
}

enum class Answer { Match, Differs, Unread };

class Walk {
public:
    Walk(std::ifstream& file, std::uint32_t pageSize, std::uint32_t pages, std::size_t column)
        : file_(file), pageSize_(pageSize), pages_(pages), column_(column), page_(pageSize) {}

    Answer tree(std::uint32_t number, int depth) {
        // A page met twice means the tree loops or shares a branch; refusing it, with the depth
        // limit, keeps the recursion finite on a damaged file.
        if (depth > kDeepest || number == 0 || number > pages_ || !seen_.insert(number).second) return Answer::Unread;
        // Pages count from 1: page 3 of 4096 bytes starts at 8192. The cast comes before the
        // multiplication so that offsets past 4 GB do not wrap.
        if (!file_.seekg(static_cast<std::streamoff>(number - 1) * pageSize_) ||
            !file_.read(reinterpret_cast<char*>(page_.data()), pageSize_))
            return Answer::Unread;
        // Page 1 begins with the file's own 100-byte header; cell offsets still count from the
        // start of the page.
        const std::size_t header = number == 1 ? 100 : 0;
        const unsigned char type = page_[header];
        if (type != kInteriorIndexPage && type != kLeafIndexPage) return Answer::Unread;
        const bool interior = type == kInteriorIndexPage;
        const std::size_t cells = bigEndian(&page_[header + 3], 2);
        const std::size_t pointers = header + (interior ? 12 : 8);
        if (pointers + 2 * cells > pageSize_) return Answer::Unread;
        // The page is read again below each child: what this page holds is taken first.
        std::vector<std::uint32_t> children;
        for (std::size_t c = 0; c < cells; ++c) {
            std::size_t at = bigEndian(&page_[pointers + 2 * c], 2);
            if (interior) {
                if (at + 4 > pageSize_) return Answer::Unread;
                children.push_back(bigEndian(&page_[at], 4));
                at += 4;
            }
            // Interior pages of an index hold entries of their own, not repeated in the leaves, so
            // they are compared too.
            if (const Answer entry = entryAt(at); entry != Answer::Match) return entry;
        }
        // The rightmost child has no cell; its number stands in the page header.
        if (interior) children.push_back(bigEndian(&page_[header + 8], 4));
        for (const std::uint32_t child : children)
            if (const Answer below = tree(child, depth + 1); below != Answer::Match) return below;
        return Answer::Match;
    }

private:
    // The entry whose cell's payload starts at `at`: an entry that runs on over pages of its own is not
    // read here.
    Answer entryAt(std::size_t at) const {
        std::uint64_t payload = 0;
        const std::size_t used = varint(page_.data(), at, pageSize_, payload);
        // The most payload the format keeps wholly on an index page: for 4096 bytes, 4084 * 64 /
        // 255 - 23 = 1002. The payload is held against it before being added to `at`, so a huge
        // length cannot wrap the sum.
        const std::size_t mostOnThePage = (pageSize_ - 12) * 64 / 255 - 23;
        if (used == 0 || payload > mostOnThePage || at + used + payload > pageSize_) return Answer::Unread;
        return record(&page_[at + used], static_cast<std::size_t>(payload));
    }

    Answer record(const unsigned char* bytes, std::size_t size) const {
        std::uint64_t headerSize = 0;
        std::size_t at = varint(bytes, 0, size, headerSize);
        if (at == 0 || headerSize > size) return Answer::Unread;
        std::vector<std::uint64_t> types;
        std::vector<std::size_t> offsets;
        // The header's size counts its own length bytes too, so the first value starts exactly
        // there.
        std::size_t body = static_cast<std::size_t>(headerSize);
        while (at < headerSize) {
            std::uint64_t type = 0;
            const std::size_t length = varint(bytes, at, static_cast<std::size_t>(headerSize), type);
            const auto bytesOfValue = sizeOfType(type);
            if (length == 0 || !bytesOfValue || body + *bytesOfValue > size) return Answer::Unread;
            types.push_back(type);
            offsets.push_back(body);
            body += *bytesOfValue;
            at += length;
        }
        // The index's columns come first and the row id last: for column 0 at least two values are
        // needed.
        if (types.size() < column_ + 2) return Answer::Unread;
        const auto rowId = integerOf(types.back(), bytes + offsets.back());
        if (!rowId) return Answer::Unread;
        const auto copy = integerOf(types[column_], bytes + offsets[column_]);
        // A copy that is no whole number, such as NULL or text, is empty here and so counts as
        // differing.
        return copy == rowId ? Answer::Match : Answer::Differs;
    }

    std::ifstream& file_;
    std::uint32_t pageSize_, pages_;
    std::size_t column_;
    // One buffer for the whole walk, overwritten by each page read.
    std::vector<unsigned char> page_;
    std::set<std::uint32_t> seen_;
};

}  // namespace

std::optional<bool> IndexKeyCopies::matchTheRowIds(const std::string& path, std::uint32_t rootPage,
                                                   std::size_t column) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[100];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    std::uint32_t pageSize = bigEndian(&header[16], 2);
    // Two bytes cannot hold 65536, so the format writes it as 1.
    if (pageSize == 1) pageSize = 65536;
    const bool plainPages = header[20] == 0;  // no bytes reserved at the end of each page
    // entryAt's payload limit takes the whole page as usable, which holds only when no bytes are
    // reserved.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || !plainPages) return std::nullopt;
    const auto size = fnd::Files::size(path);
    if (!size || *size / pageSize > UINT32_MAX) return std::nullopt;
    Walk walk(file, pageSize, static_cast<std::uint32_t>(*size / pageSize), column);
    switch (walk.tree(rootPage, 0)) {
        case Answer::Match:
            return true;
        case Answer::Differs:
            return false;
        case Answer::Unread:
            break;
    }
    return std::nullopt;
}
