#pragma once
// What the backup and restore tests compare: the ledger's rows, the ledger's files on disk, and
// hand-made containers.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/Value.h"

namespace testenv {

// Every row of every table of the open ledger, as text, table by table in key order.
std::map<std::string, std::vector<std::string>> ledgerRows();

// A fingerprint (size and digest) of every file of Documents and of its receipts folder, by path
// relative to Documents: the ledger's files, the photos, and any working copy left beside them.
std::map<std::string, std::string> ledgerFiles();

// A container whose archive holds these entries (name, bytes), scrambled with the backup key.
fnd::Data containerOf(const std::vector<std::pair<std::string, std::string>>& entries);

std::string fileText(const std::string& path);  // "" when missing

}  // namespace testenv
