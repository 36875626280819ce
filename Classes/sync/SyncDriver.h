#pragma once
// A driver for tests that run whole devices (`brivane --driver`): commands read from standard input
// as one JSON object a line, each performed on the main thread as the screens would perform it,
// each answered with one JSON object. It stands in for the group screens and the entry forms
// until they exist; it reads nothing but what its own process's standard input hands it.
//
//   {"do": "createGroup", "group": "Family", "password": "secret", "email": "a@b.c", "device": "Kitchen"}
//   {"do": "joinGroup", "group": "Family", "password": "secret", "device": "Phone"}
//   {"do": "sendState"}   {"do": "receiveState"}   {"do": "syncNow"}   {"do": "status"}
//   {"do": "write", "kind": "payee", "op": "add", "fields": {"name": "Bob's"}}
//   {"do": "write", "kind": "payee", "op": "update", "name": "Bob's", "fields": {"name": "Bob's Shop"}}
//   {"do": "write", "kind": "payee", "op": "delete", "name": "Bob's Shop"}
//
// A write names its record by its name, calls the write class's local entry and then
// DbSync::fireUpdates, as a form does after saving. Answers {"ok": true, ...} or
// {"ok": false, "error": "..."}.
#include <string>

#include "Platform/foundation/Value.h"

class SyncDriver {
public:
    static fnd::Value perform(const fnd::Value& command);
    // One line in, one line out.
    static std::string performLine(const std::string& line);
};
