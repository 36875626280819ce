/*
 * Turns a JSON command into calls on the sync and write classes and wraps the result as a reply.
 * performLine parses the line, perform picks the action by "do", and a write goes on to a table of
 * record kinds, whose functions call the same local entries that queue operations. Records are
 * named by text in commands, so a write first finds the local key, then the origin pair, then the
 * full record.
 */
#include "Classes/sync/SyncDriver.h"

#include <functional>
#include <vector>

#include "Classes/core/Utilities.h"
#include "Classes/core/db.h"
#include "Classes/sync/CategorySync.h"
#include "Classes/sync/DbSync.h"
#include "Classes/sync/GroupMembership.h"
#include "Classes/sync/PayeeSync.h"
#include "Classes/sync/SubCategorySync.h"
#include "Classes/sync/SyncServer.h"
#include "Classes/sync/WriteRules.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Sql.h"

namespace {

// The error text is dropped when ok is true, so callers may pass a status without checking it
// first.
fnd::Value answer(bool ok, const std::string& error = "") {
    fnd::Value reply;
    reply["ok"] = ok;
    if (!ok) reply["error"] = error;
    return reply;
}

std::string text(const fnd::Value& fields, const char* key) { return fields[key].asString(); }

// The local key of the record of that table with that name; 0 when there is none.
int keyNamed(ReplicatedTable table, const std::string& name) {
    // The table name goes in as an SqlFragment, as part of the statement itself, while the name is
    // passed as a value. If keys 3 and 8 share a name, the lowest, 3, is taken.
    return std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT key FROM %@ WHERE name = %@ ORDER BY key LIMIT 1;",
                                                  fnd::SqlFragment(WriteRules::tableName(table)), name),
                                         "Couldn't find the record")
            .c_str());
}

// The origin pair of a local row, as the record look-ups take it.
std::pair<int, int> originOf(ReplicatedTable table, int key) {
    return {DbSync::getDeviceIdKey(WriteRules::deviceIdForKey(table, key)), WriteRules::deviceKeyForKey(table, key)};
}

// The write classes look records up by origin pair only, so a local key takes this detour. Record
// appears only in the return type and cannot be deduced, so callers must spell it out.
template <class Record, class Lookup>
std::optional<Record> recordOf(ReplicatedTable table, int key, Lookup lookup) {
    if (key == 0) return std::nullopt;
    const auto [deviceIdKey, deviceKey] = originOf(table, key);
    return lookup(deviceIdKey, deviceKey);
}

// One kind of record the driver can write: the local entries of its write class.
struct WriteKind {
    // Compared exactly with the command's "kind" and used in error texts.
    const char* name;
    ReplicatedTable table;
    std::function<int(const fnd::Value& fields)> add;  // the new key, 0 when it failed
    // False when the record cannot be loaded as well as when the write failed.
    std::function<bool(int key, const fnd::Value& fields)> update;
    std::function<bool(int key)> remove;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. A new kind needs only another entry here.
const std::vector<WriteKind>& writeKinds() {
    static const std::vector<WriteKind> kinds = {
        {"payee", ReplicatedTable::Payee,
         [](const fnd::Value& f) {
             return PayeeSync::addPayee(text(f, "name"), text(f, "accountNumber"), text(f, "phoneNumber"),
                                        text(f, "webURL"), text(f, "notes"));
         },
         [](int key, const fnd::Value& f) {
             const auto payee = recordOf<Payee>(ReplicatedTable::Payee, key, &PayeeSync::getPayeeWithDeviceIdKey);
             // Every field is overwritten from the command; none is carried over from the record
             // found, so values meant to stay must be sent too.
             return payee && PayeeSync::updatePayee(*payee, text(f, "name"), text(f, "accountNumber"),
                                                    text(f, "phoneNumber"), text(f, "webURL"), text(f, "notes"));
         },
         [](int key) {
             const auto payee = recordOf<Payee>(ReplicatedTable::Payee, key, &PayeeSync::getPayeeWithDeviceIdKey);
             return payee && PayeeSync::deletePayee(*payee);
         }},
        {"category", ReplicatedTable::Category,
         [](const fnd::Value& f) { return CategorySync::addCategory(text(f, "name"), text(f, "icon")); },
         [](int key, const fnd::Value& f) {
             const auto category =
                 recordOf<Category>(ReplicatedTable::Category, key, &CategorySync::getCategoryWithDeviceIdKey);
             return category && CategorySync::updateCategory(*category, text(f, "name"), text(f, "icon"));
         },
         [](int key) {
             const auto category =
                 recordOf<Category>(ReplicatedTable::Category, key, &CategorySync::getCategoryWithDeviceIdKey);
             return category && CategorySync::deleteCategory(*category);
         }},
        {"subcategory", ReplicatedTable::SubCategory,
         [](const fnd::Value& f) {
             const int category = keyNamed(ReplicatedTable::Category, text(f, "category"));
             // The parent category is given by name. If it is unknown, nothing is added and 0
             // reports the failure.
             return category ? SubCategorySync::addSubCategory(category, text(f, "name"), text(f, "icon")) : 0;
         },
         [](int key, const fnd::Value& f) {
             const auto sub = recordOf<SubCategory>(ReplicatedTable::SubCategory, key,
                                                    &SubCategorySync::getSubCategoryWithDeviceIdKey);
             return sub && SubCategorySync::updateSubCategory(*sub, text(f, "name"), text(f, "icon"));
         },
         [](int key) {
             const auto sub = recordOf<SubCategory>(ReplicatedTable::SubCategory, key,
                                                    &SubCategorySync::getSubCategoryWithDeviceIdKey);
             // Also true for a subcategory that stays because expenses use it, so an ok reply does
             // not prove that the row is gone.
             return sub && SubCategorySync::deleteSubCategory(*sub);
         }},
    };
    return kinds;
}

fnd::Value write(const fnd::Value& command) {
    const std::string kind = command["kind"].asString();
    const std::string op = command["op"].asString();
    for (const WriteKind& k : writeKinds()) {
        if (kind != k.name) continue;
        const fnd::Value& fields = command["fields"];
        bool done = false;
        int key = 0;
        // An add needs no look-up. The others find the record by the command's own "name", its
        // present name, while "name" inside "fields" is the new one.
        if (op == "add") {
            key = k.add(fields);
            done = key != 0;
        } else {
            key = keyNamed(k.table, command["name"].asString());
            if (key == 0) return answer(false, "no " + kind + " of that name");
            // An op that is neither update nor delete ends up false: "rename" on an existing
            // record answers "the rename failed".
            done = op == "update" ? k.update(key, fields) : op == "delete" && k.remove(key);
        }
        if (!done) return answer(false, "the " + op + " failed");
        // Reached only after a successful write, when the change has been made.
        DbSync::fireUpdates();
        fnd::Value reply = answer(true);
        // For an add this is the new key, otherwise the key the name led to, even after a delete.
        reply["key"] = key;
        return reply;
    }
    return answer(false, "no such kind: " + kind);
}

// The status text reaches the reply only when the outcome is a failure.
fnd::Value outcome(const GroupMembership::Outcome& o) { return answer(o.success, o.status); }

fnd::Value status() {
    fnd::Value reply = answer(true);
    reply["inAGroup"] = SyncServer::isInAGroup();
    reply["running"] = DbSync::isRunning();
    reply["deviceId"] = DbSync::getDeviceID();
    reply["outbox"] = std::atoi(Utilities::getSingleValueFromSql("SELECT count(*) FROM SyncUpdate;", "").c_str());
    reply["lastUpdateSeq"] =
        std::atoi(Utilities::getSingleValueFromSql("SELECT lastUpdateSeq FROM SyncInfo;", "").c_str());
    // A new ledger says its version a second after it is made (once its data steps have run).
    const auto version = fnd::PropertyList::read(fnd::Files::documentsPath("version.plist"));
    // A version file that cannot be read gives false rather than an error, and an older or newer
    // version does too, so a test can ask repeatedly until this turns true.
    reply["ledgerReady"] = version && (*version)["CurDBVersion"].asInt() == db::kSchemaVersion;
    return reply;
}

}  // namespace

fnd::Value SyncDriver::perform(const fnd::Value& command) {
    const std::string what = command["do"].asString();
    const auto field = [&](const char* key) { return command[key].asString(); };
    if (what == "createGroup")
        return outcome(
            GroupMembership::createGroup(field("group"), field("password"), field("email"), field("device")));
    if (what == "joinGroup")
        return outcome(GroupMembership::joinGroup(field("group"), field("password"), field("device")));
    // This command and the next two answer ok once the call has returned; the reply says nothing
    // about how the exchange went.
    if (what == "sendState") {
        SyncServer::sendState();
        return answer(true);
    }
    if (what == "receiveState") {
        SyncServer::receiveState();
        return answer(true);
    }
    if (what == "syncNow") {
        DbSync::syncNow();
        return answer(true);
    }
    if (what == "status") return status();
    if (what == "write") return write(command);
    return answer(false, "unknown command: " + what);
}

std::string SyncDriver::performLine(const std::string& line) {
    const auto command = fnd::Value::fromJson(line);
    // Valid JSON that is not an object, such as [1], is refused here because perform reads its
    // command by key. Bad input still gets one reply line, which keeps questions and answers in
    // step.
    if (!command || !command->isDict()) return answer(false, "not a JSON object").toJson();
    return perform(*command).toJson();
}
