#pragma once
// What an operation changes, named the same way on every device: the records it sets (a record by
// its table and origin pair, the budgets of a subcategory, the reconciled mark of one movement of
// an entry), read from the operation's own fields. The device that writes a change and every
// device that receives one read the same names from the same fields, so that a device can tell
// whether a change it receives is about a record it has changed itself since, or one it could not
// take.
#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/sync/ReceivedOperation.h"

class ChangeSubjects {
public:
    enum class Kind {
        Addition,  // adds records under new origins: nothing earlier can have changed them
        Removal,   // deletes a record: whatever came before or after, it ends deleted
        Change,    // sets a record's fields, or a mark, to the values it carries
        Unknown,   // an operation this version does not know
    };
    struct Of {
        Kind kind = Kind::Unknown;
        // A change: the records whose fields it sets as a whole.
        std::vector<std::string> records;
        // An update of an entry: each movement type whose reconciled mark the update may move, with
        // the name of that mark (markOf).
        std::vector<std::pair<int, std::string>> marks;
        // The records it adds, or names as the one it changes or deletes.
        std::vector<std::string> origins;
    };
    static Of of(const ReceivedOperation& operation);
    // The records it refers to (an account, a payee, a subcategory, ...), by their origin pairs.
    static std::vector<std::string> references(const ReceivedOperation& operation);

    // The field of a recurring definition's update that its owner's generation sends: the day of the
    // occurrence it made. Such an update moves the schedule on and sets none of the fields a person
    // edits, so it changes no record that another change could be passed over for.
    static constexpr const char* kPassedDateField = "passedDate";

    // The name of a record by its table and origin pair ("Expense:<device>:<key>"); "" when the
    // operation gave no usable origin.
    static std::string record(const char* table, const fnd::Value& deviceId, const fnd::Value& deviceKey);
    // The name of the reconciled mark of an entry's movement of that type.
    static std::string markOf(const std::string& entry, int transType);
    // Whether a change sets budgets: a subcategory's budget setting, its closed periods or overrides,
    // or the one budget.
    static bool setsBudgets(const Of& of);
};
