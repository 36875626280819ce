/*
 * Builds the localised paragraphs about a ledger that could not be opened; withKeptNote alone
 * looks up the kept name itself, the other texts take it as an argument or need none.
 */
#include "Classes/ledger/core/UnopenedLedgerText.h"

#include "Classes/ledger/core/UnopenedLedger.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"

// `problem` goes in as given, so the caller passes it already localised; the inner format fills in
// the name before the outer one joins the three paragraphs.
std::string UnopenedLedgerText::message(const std::string& problem, const std::string& keptName) {
    return fnd::format(
        "%@\n\n%@\n\n%@", problem, L("The file has been left as it is."),
        fnd::format(L("If it was made by a newer version of Brivane, update Brivane to open it. Or restore a "
                      "backup, or start a new ledger with Full Reset: either way this file is kept in the "
                      "Documents folder as %@."),
                    keptName));
}

// withKeptNote relies on the empty result to tell that there is nothing to add.
std::string UnopenedLedgerText::keptAs(const std::string& keptName) {
    if (keptName.empty()) return "";
    return fnd::format(L("The ledger Brivane could not open is kept in the Documents folder as %@."), keptName);
}

// With no kept name the message comes back unchanged, without trailing blank lines.
std::string UnopenedLedgerText::withKeptNote(const std::string& message) {
    const std::string note = keptAs(UnopenedLedger::lastKeptName());
    return note.empty() ? message : message + "\n\n" + note;
}

std::string UnopenedLedgerText::notKept() {
    return L(
        "The ledger Brivane could not open could not be kept beside a new one, so nothing was changed. Free "
        "some space on the device and try again.");
}
