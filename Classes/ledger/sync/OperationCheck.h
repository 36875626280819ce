#pragma once
// The rules an operation's fields keep, the same code on the device that writes a change and on
// every device that applies it, so that no device stores what the others of its family refuse
// (an operation whose name the dispatch table does not know is ignored by the receiver, as a newer
// peer's may be):
//   - no text in it, at any depth (a split's lines too), holds a NUL character;
//   - every amount is a finite number whose size stays below kAmountLimit;
//   - every date field holds a calendar day "yyyy-MM-dd" (or nothing, where a date is optional),
//     the start, next and end dates of schedules and budgets too; a budget's start ("SetBudget2")
//     that begins with "-" stands for today, which its write puts in its place; the day a
//     recurring definition's generation made ("passedDate") is a calendar day;
//   - "deviceId" and every "...DeviceId" is a device identifier: hexadecimal digits in either case,
//     in groups of 8-4-4-4-12 joined by "-" (or "" or "0" for none), and every key field (and the
//     count of occurrences an edit saw made, "seenMadeCount") an integer within 32 bits.
// Texts are taken as written, whatever their length: what bounds an operation is its size
// (wire::SyncLimits::kOperationJsonBytes), which the encoder and the decoder hold, and what a
// person types is bounded by the form's field. A writing device runs the check on the operation it
// is about to queue, and the change is undone whole when it fails; a receiving device runs it
// before the operation reaches its apply entry. It reads no database and passes over each field
// once.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "Classes/ledger/sync/ReceivedOperation.h"

class OperationCheck {
public:
    // The largest size an amount may have, exclusive: one million million in any currency. An
    // amount pad, a form, a bank file or a received operation never gets a larger one into the
    // ledger, so that no sum of a family's amounts leaves the finite numbers.
    static constexpr double kAmountLimit = 1e12;

    // Why the operation breaks a rule ("\"notesString\" holds a NUL character"), for the log;
    // nullopt when it keeps them all.
    static std::optional<std::string> problem(const ReceivedOperation& operation);

    // The single rules.
    static bool textAllowed(std::string_view text);
    static bool amountAllowed(double amount);
    // A key or count: an integer number, an integral real, or decimal digits as text, within 32 bits;
    // nullopt for anything else.
    static std::optional<int> keyOf(const fnd::Value& value);
    // A device identifier: 32 hexadecimal digits, upper or lower case, in groups of 8-4-4-4-12
    // joined by "-", taken as written; "" and "0" stand for no device.
    static bool identifierAllowed(std::string_view identifier);
    // The device an operation names as its sender, when the identifier is of the form the app makes;
    // empty otherwise (an identifier of another form gets no row).
    static const std::string& senderOf(const ReceivedOperation& operation);

    // The problem of an amount out of reach, as problem() words it (without the field's name).
    static constexpr const char* kAmountProblem = "is not an amount within reach";
    // The same for a text holding a NUL character and for a date that is not a day.
    static constexpr const char* kNulProblem = "holds a NUL character";
    static constexpr const char* kDateProblem = "is not a day (yyyy-MM-dd)";

    // What the person reads when a change of theirs breaks the rules.
    static std::string refusalText(const std::string& problem);
};
