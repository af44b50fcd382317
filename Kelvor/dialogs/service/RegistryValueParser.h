#pragma once
// How the registry settings editor reads a typed value: the edit texts (x, y and z for a 3D
// coordinate, the value alone otherwise) parsed by the entry's type into a candidate copy, and
// whether it is no change, a change to store, or refused. A number outside the entry's type
// (300 for a byte), unreadable text or a value the entry's range refuses is refused; a double
// (or each coordinate) within 1e-9 of the copy is no change.

#include <string>

#include "Kelvor/dialogs/service/RegistryTree.h"

namespace service {

enum class EEditResult { eNoChange, eStore, eRefused };

// Whole numbers in C notation (decimal, 0x hexadecimal, leading-0 octal), an optional sign;
// false for no digits, trailing text or a value outside 64 bits.
bool ParseWholeNumber(const std::string& text, long long* value);
// A decimal number; false for no number, trailing text or a value that is not finite.
bool ParseDecimalNumber(const std::string& text, double* value);

// texts: the value's text in [1], x and z of a coordinate in [0] and [2].
EEditResult ParseRegistryEdit(const CRegistryEntry& entry, const std::string texts[3],
                              CRegistryEntry::CCopy* candidate);

}  // namespace service
