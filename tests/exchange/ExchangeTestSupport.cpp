/*
 * Reduces the open ledger and its files to plain maps of strings, so a test can take them before
 * and after a step and compare them with ==. Rows come from the database itself, files from
 * Documents and its Receipts folder by way of fileText. containerOf goes the other way: it zips
 * given entries in the temporary folder, reads the archive back and scrambles it.
 */
#include "exchange/ExchangeTestSupport.h"

#include <sqlcipher/sqlite3.h>

#include "Classes/core/MangleDemangle.h"
#include "Classes/core/Utilities.h"
#include "Classes/exchange/ZipWriter.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/SqlStatement.h"

namespace testenv {

std::map<std::string, std::vector<std::string>> ledgerRows() {
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> tables;
    fnd::SqlStatement list(Utilities::theDateBase(),
                           "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
    while (list.step()) tables.push_back(list.columnText(0));
    for (const auto& table : tables) {
        fnd::SqlStatement stmt(Utilities::theDateBase(), "SELECT * FROM \"" + table + "\" ORDER BY rowid;");
        // Taking the entry before the first row gives an empty table its own empty list, so it
        // differs from a missing table.
        auto& out = rows[table];
        while (stmt.step()) {
            std::string row;
            // A row of 1, NULL and empty text becomes "1|NULL||", which keeps NULL apart from "".
            for (int i = 0; i < stmt.columnCount(); ++i) row += (stmt.isNull(i) ? "NULL" : stmt.columnText(i)) + "|";
            out.push_back(row);
        }
    }
    return rows;
}

namespace {

// Size and digest: enough to tell files apart, short enough to read in a failure.
std::string fingerprint(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes, MD5 " + MangleDemangle::md5AsHexString(bytes);
}

}  // namespace

std::map<std::string, std::string> ledgerFiles() {
    std::map<std::string, std::string> files;
    const std::string documents = fnd::Files::documentsDir();
    for (const auto& name : fnd::Files::list(documents)) {
        const std::string path = fnd::Files::join(documents, name);
        if (!fnd::Files::isDirectory(path)) files[name] = fingerprint(fileText(path));
    }
    // The prefix keeps a receipt from overwriting the entry of a file with the same name in
    // Documents.
    const std::string receipts = fnd::Files::join(documents, "Receipts");
    for (const auto& name : fnd::Files::list(receipts))
        files["Receipts/" + name] = fingerprint(fileText(fnd::Files::join(receipts, name)));
    return files;
}

fnd::Data containerOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = fnd::Files::join(fnd::Files::tempDir(), "handmade.zip");
    {
        // The inner block destroys the writer before the archive is read back.
        ZipWriter zip(path);
        for (const auto& [name, bytes] : entries) zip.addData(name, bytes);
    }
    const std::string zipped = fileText(path);
    fnd::Files::remove(path);
    int padding = MangleDemangle::kPKCS7Padding;
    // If the scrambling fails, the caller gets empty data.
    return MangleDemangle::mangle(fnd::Data(zipped.begin(), zipped.end()), MangleDemangle::backupKey(), padding)
        .value_or(fnd::Data());
}

std::string fileText(const std::string& path) { return fnd::Files::read(path).value_or(""); }

}  // namespace testenv
