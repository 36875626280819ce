#pragma once
// What a form that edits a stored record would store, as it stood when the form opened: a save that
// would store the same stores nothing, so that a form saved without a change leaves the record, its
// movements and its schedule as they are and sends the family nothing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OpenedFields {
public:
    using Fields = std::vector<std::string>;

    void keep(Fields fields) { opened_ = std::move(fields); }
    // Whether `fields` are what the form opened with (never for a form that opened on no record).
    bool unchanged(const Fields& fields) const { return opened_ && *opened_ == fields; }

private:
    std::optional<Fields> opened_;
};
