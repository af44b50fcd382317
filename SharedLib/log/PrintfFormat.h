#pragma once
// The printf formats of the program are written for the original platform, where long is 32 bits
// and the formatter knows %I64d, %S and friends. This turns such a format into the host's form:
//   'l' on an integer conversion means 32 bits, so it is dropped (pass int32_t/uint32_t values);
//   I64 becomes ll, I32 is dropped, I alone (pointer-sized) becomes z;
//   %S, %C, %ls, %lc, %ws, %hs... become %s and %c: every text is UTF-8 (pass char pointers);
//   'L' on a floating conversion is dropped (long double was double there).
// A conversion the formatter does not know, and %n (which writes to memory), make the format
// invalid.

#include <string>

bool TranslatePrintfFormat(const char* format, std::string* translated);
