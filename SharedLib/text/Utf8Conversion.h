#pragma once
// Conversion between UTF-16 (where a stored file or a peer holds it) and the program's UTF-8
// texts, written into a string at a position. Bad input never stops a conversion:
//   UTF-16 -> UTF-8: a high surrogate without its low surrogate becomes U+FFFD; a low surrogate
//     on its own is encoded as its three bytes, so that it survives the way back.
//   UTF-8 -> UTF-16: each byte that does not start a valid sequence becomes one U+FFFD and the
//     next byte is read as a new lead byte; overlong forms of complete sequences and code points
//     beyond U+10FFFF become one U+FFFD for the whole sequence.

#include <cstddef>
#include <string>

// Converts length units of UTF-16 and inserts the UTF-8 bytes at the position; returns the
// number of bytes written. A length of 0 writes nothing. A position beyond the end of the
// string (or a null text with a length) writes nothing and returns 0 (last error
// ERROR_INVALID_PARAMETER).
size_t InsertWideAsUtf8(std::string* text, size_t position, const char16_t* wide, size_t length);
std::string WideToUtf8String(const char16_t* wide, size_t length);

// Converts length bytes of UTF-8 and inserts the UTF-16 units at the position; returns the
// number of units written; the same rules for bad arguments.
size_t InsertUtf8AsWide(std::u16string* text, size_t position, const char* utf8, size_t length);
