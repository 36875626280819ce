#pragma once
// A driver for tests that run whole devices (`brivane --driver`): commands read from standard input
// as one JSON object a line, each performed on the main thread as the screens would perform it,
// each answered with one JSON object. The family tests run a relay and several devices as processes
// through it, with no browser: each command does what a person's taps on the group screens and the
// entry forms would do. It reads nothing but what its own process's standard input hands it.
//
//   {"do": "createGroup", "group": "Family", "password": "secret", "email": "a@b.c", "device": "Kitchen"}
//   {"do": "joinGroup", "group": "Family", "password": "secret", "device": "Phone"}
//   {"do": "sendState"}   {"do": "receiveState"}   {"do": "syncNow"}   {"do": "status"}
//   {"do": "write", "kind": "payee", "op": "add", "fields": {"name": "Bob's"}}
//   {"do": "write", "kind": "payee", "op": "update", "name": "Bob's", "fields": {"name": "Bob's Shop"}}
//   {"do": "write", "kind": "transfer", "op": "delete", "origin": {"device": "<identifier>", "key": 3}}
//   {"do": "reconcile", "kind": "expense", "origin": {"device": "<identifier>", "key": 3}, "reconciled": true}
//   {"do": "balances"}
//   {"do": "clock"}   {"do": "clock", "at": "2026-01-31 23:59:50"}
//
// The kinds are payee, category, subcategory, expense, splitExpense, account, income, transfer, bill,
// recurringIncome, recurringTransfer, recurringBill and recurringExpense; SyncDriver.cpp lists each one's fields.
// A write names its record by its origin pair (the creating device's identifier and its key there,
// as an add answers it in "origin") or, for a kind with names, by its name; the fields name the
// records they refer to by name (an account, a payee, a category). A write calls the write class's
// local entry and then DbSync::fireUpdates, as a form does after saving. "reconcile" marks (or
// unmarks) the account movement of an expense, income or transfer (its outgoing one) as the account
// register does. Answers {"ok": true, ...}
// or {"ok": false, "error": "..."}; "balances" answers each account's current balance by origin.
// "clock" sets the process's clock to the local time "at" (it runs on from there; timers that fall
// due by the jump fire at once) and answers the local time it reads, as "now".
#include <string>

#include "Platform/foundation/Value.h"

class SyncDriver {
public:
    static fnd::Value perform(const fnd::Value& command);
    // One line in, one line out.
    static std::string performLine(const std::string& line);
    // Sets the clock to read the local time "yyyy-MM-dd HH:mm:ss" now and run on; false when the
    // text is no such time.
    static bool setClock(const std::string& localDateTime);
};
