/*
 * Sorts names into 27 sections and orders them with ICU. The section depends on the first
 * character alone, whatever the locale; the order comes from the locale's collator.
 */
#include "Platform/foundation/IndexedCollation.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace fnd {

struct IndexedCollation::Impl {
    std::unique_ptr<icu::Collator> collator;
};

IndexedCollation::IndexedCollation(const std::string& locale) : impl_(std::make_unique<Impl>()) {
    for (char c = 'A'; c <= 'Z'; ++c) titles_.emplace_back(1, c);
    titles_.emplace_back("#");
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator.reset(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    // Without a collator, compare falls back to plain byte order.
    if (U_FAILURE(status)) impl_->collator.reset();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
IndexedCollation::~IndexedCollation() = default;

int IndexedCollation::sectionForName(const std::string& name) const {
    const int other = static_cast<int>(titles_.size()) - 1;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || name.empty()) return other;
    // Decomposition splits "Å" into A and a combining ring, so the first code point is the bare
    // letter. "Ø" has no decomposition and goes to "#", as digits do.
    const icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(name), status);
    if (U_FAILURE(status) || decomposed.isEmpty()) return other;
    const UChar32 first = u_toupper(decomposed.char32At(0));
    return first >= 'A' && first <= 'Z' ? static_cast<int>(first - 'A') : other;
}

std::weak_ordering IndexedCollation::compare(const std::string& a, const std::string& b) const {
    if (!impl_->collator) return a <=> b;
    UErrorCode status = U_ZERO_ERROR;
    switch (impl_->collator->compareUTF8(a, b, status)) {
        case UCOL_LESS:
            return std::weak_ordering::less;
        case UCOL_GREATER:
            return std::weak_ordering::greater;
        default:
            return std::weak_ordering::equivalent;
    }
}

}  // namespace fnd
