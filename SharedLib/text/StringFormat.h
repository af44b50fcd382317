#pragma once
// printf-style formatting into a growing string. The formats are the program's own, written with
// the conversions of the original run-time library; they are mapped onto the C library's:
//   %I64d %I64i %I64u %I64x %I64X %I64o  a 64-bit integer argument
//   %I32d ... and %ld %li %lu %lx %lX %lo  a 32-bit integer argument (the original's long)
//   %Id %Iu %Ix ...                       a size_t or ptrdiff_t argument
//   %S %ls %ws %hs                        a text argument (UTF-8 char*, as every text here)
//   %C %lc %wc %hc                        a character argument
// Flags, widths and precisions (also "*") pass through; floating conversions take a double
// (%lf, %Lf for long double). A format the formatter rejects (an unknown or incomplete
// conversion, or %n, which would write through an argument) fails as a whole.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// The text left in the string when a format fails.
inline constexpr char kFormatErrorText[] = " FORMAT ERROR ";

// Writes the formatted text into the string at the position (0 on an emptied string, or its
// length to append). Returns the number of characters written, or -1 when the format failed,
// the string then holding kFormatErrorText at the position. A position beyond the end of the
// string changes nothing and returns -1 (last error ERROR_INVALID_PARAMETER).
int32_t FormatIntoString(std::string* text, size_t position, const char* format, va_list args);
// The same for the program's wide texts, which are UTF-8 strings too.
int32_t FormatIntoWideString(std::string* text, size_t position, const char* format, va_list args);

// Empties the string and formats into it at position 0.
int32_t AssignFormattedString(std::string* text, const char* format, ...);
// The formatted text (kFormatErrorText when the format fails).
std::string FormatString(const char* format, ...);
