#pragma once
// Character counts of UTF-8 text, for captions cut to a length: every cut of a person's text goes
// through these, so none splits a character.
//
// Two counts: code points, and characters as a person sees them (extended grapheme clusters, as
// Unicode defines them and the browser's own segmenter counts: an emoji with its modifiers or
// joined to others, a flag, a letter with its combining accents, each is one).
#include <string>
#include <string_view>

namespace fnd {

// The first `n` characters (code points) of a UTF-8 text; the whole text when it is not longer.
std::string firstCharacters(std::string_view text, std::size_t n);
// The number of characters (code points) of a UTF-8 text.
std::size_t characterCount(std::string_view text);
// The byte length of the last character of a UTF-8 text (0 when empty).
std::size_t lastCharacterLength(std::string_view text);

// The text with each byte that belongs to no UTF-8 character (a stray continuation, a sequence cut
// short, too long a form, a surrogate or beyond U+10FFFF) written as \xNN, the others as they are:
// a text from outside shown to a person shows what it holds.
std::string visibleBytes(std::string_view text);

// The number of characters as a person sees them.
std::size_t graphemeCount(std::string_view text);
// The first `n` of them; the whole text when it has no more.
std::string firstGraphemes(std::string_view text, std::size_t n);
// The byte offset of the last boundary between them at or before `byte` (the text's end when
// `byte` lies beyond it).
std::size_t graphemeBoundaryAtOrBefore(std::string_view text, std::size_t byte);

}  // namespace fnd
