#pragma once
// The attribute records the paving program declares its keys with. Limits left out are open
// (1e308); a record whose numeric default is 1e308 is nullable.

#include <string>

#include "settings/AppSettings.h"

namespace kavren {

// Default and limits of a number key (integer keys take them as doubles); no warning limits.
inline store::CKeyAttributes NumberKey(double defaultValue, double min = kNoValue, double max = kNoValue) {
  return store::MakeKeyAttributes(defaultValue, min, max, kNoValue, kNoValue);
}

// Open limits, default 0, empty default text, not nullable.
inline store::CKeyAttributes DefaultKeyAttributes() { return store::InitialiseKeyAttributes(); }

inline store::CKeyAttributes TextKeyAttributes(const std::string& text) { return store::MakeTextKeyAttributes(text); }

// The default text is "x,y,z" ("%.15lg" each), or empty for the null coordinate.
store::CKeyAttributes CoordKeyAttributes(double x, double y, double z);

inline store::CKeyAttributes WithNullable(const store::CKeyAttributes& attributes, bool nullable) {
  return store::CopyKeyAttributes(attributes, nullable);
}

}  // namespace kavren
