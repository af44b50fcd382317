#pragma once
// Conversion between the program's UTF-8 texts and UTF-16, which appears where a stored file,
// a registry value or a wire format holds it. Invalid input (a malformed or truncated UTF-8
// sequence, an unpaired surrogate, an odd trailing byte) becomes U+FFFD; nothing throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-16LE byte buffers: two bytes per code unit, low byte first. A final odd byte reads as
// U+FFFD. withTerminator appends one zero code unit (two zero bytes).
std::u16string Utf16FromLeBytes(const void* data, size_t size);
std::vector<uint8_t> Utf16ToLeBytes(std::u16string_view utf16, bool withTerminator);

std::string Utf16LeBytesToUtf8(const void* data, size_t size);
std::vector<uint8_t> Utf8ToUtf16LeBytes(std::string_view utf8, bool withTerminator);

}  // namespace host
