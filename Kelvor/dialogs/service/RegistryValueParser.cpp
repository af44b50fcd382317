/*
 * Reads what was typed for one registry entry and decides what becomes of it. Numeric text is
 * trimmed, converted by the C library and checked against the entry's type before it is narrowed.
 * The result is compared with the entry's current copy first and with its range second, so
 * retyping the current value is no change even where the range would refuse it. The candidate is
 * written just before eStore is returned; on the other two results it stays as the caller passed
 * it.
 */
#include "Kelvor/dialogs/service/RegistryValueParser.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace service {

namespace {

// Absolute, and compared with a strict less-than: against a copy of 1.5, 1.5000000001 differs by
// 1e-10 and is no change, while 1.500001 differs by 1e-6 and goes on to the range check.
constexpr double kDoubleTolerance = 1e-9;

// Strips blanks and tabs at both ends. Without it a trailing blank would stop the C conversion
// before the terminator and the number would be refused.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Compares as long long, before the cast: for a byte, 300 fails against 255 here, where a cast
// would have turned it into 44. T's limits must themselves fit in a long long.
template <class T>
bool InType(long long value) {
  return value >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         value <= static_cast<long long>(std::numeric_limits<T>::max());
}

}  // namespace

bool ParseWholeNumber(const std::string& raw, long long* value) {
  const std::string text = Trimmed(raw);
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose: "0x10" gives 16 and "-010" gives -8. "08" stops at the 8, which
  // is no octal digit, and is refused as trailing text.
  const long long parsed = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
  *value = parsed;
  return true;
}

bool ParseDecimalNumber(const std::string& raw, double* value) {
  const std::string text = Trimmed(raw);
  if (text.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // isfinite covers typed "nan" and "inf" as well as overflow, which strtod returns as infinity,
  // so errno is not needed here.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

EEditResult ParseRegistryEdit(const CRegistryEntry& entry, const std::string texts[3],
                              CRegistryEntry::CCopy* candidate) {
  const CRegistryEntry::CCopy& copy = entry.GetCopy();
  // Shared by the integer types. The argument must already have the entry's exact type, because
  // copies holding different types compare unequal even when the numbers match.
  const auto decide = [&](const CRegistryEntry::CCopy& value) {
    if (value == copy) return EEditResult::eNoChange;
    if (!entry.IsInRange(value)) return EEditResult::eRefused;
    *candidate = value;
    return EEditResult::eStore;
  };
  long long whole = 0;
  switch (entry.GetTypeCode()) {
    case 1: {
      // Any positive number means true: "0x10" is 16 and turns a false flag on.
      if (!ParseWholeNumber(texts[1], &whole) || whole < 0) return EEditResult::eRefused;
      const bool value = whole != 0;
      if (const bool* old = std::get_if<bool>(&copy); old && *old == value) return EEditResult::eNoChange;
      *candidate = value;
      return EEditResult::eStore;
    }
    case 2:
      // Two limits apply in turn: 300 fails the byte type here, while 251 fits a byte and is left
      // to the entry's range.
      if (!ParseWholeNumber(texts[1], &whole) || !InType<BYTE>(whole)) return EEditResult::eRefused;
      return decide(static_cast<BYTE>(whole));
    case 3:
      if (!ParseWholeNumber(texts[1], &whole) || !InType<int32_t>(whole)) return EEditResult::eRefused;
      return decide(static_cast<LONG>(whole));
    case 4:
      // Shown as a signed number, so -1 reads back as 4294967295.
      if (!ParseWholeNumber(texts[1], &whole) || whole < std::numeric_limits<int32_t>::min() ||
          whole > static_cast<long long>(std::numeric_limits<uint32_t>::max()))
        return EEditResult::eRefused;
      // The accepted span is -2147483648 to 4294967295, so one value can be typed in two ways: -1
      // and 4294967295 store the same number.
      return decide(static_cast<DWORD>(static_cast<uint32_t>(whole)));
    case 5:
      if (!ParseWholeNumber(texts[1], &whole) || !InType<WORD>(whole)) return EEditResult::eRefused;
      return decide(static_cast<WORD>(whole));
    case 6: {
      double value = 0;
      if (!ParseDecimalNumber(texts[1], &value)) return EEditResult::eRefused;
      if (const double* old = std::get_if<double>(&copy); old && std::fabs(value - *old) < kDoubleTolerance)
        return EEditResult::eNoChange;
      if (!entry.IsInRange(value)) return EEditResult::eRefused;
      *candidate = value;
      return EEditResult::eStore;
    }
    case 7: {
      // Text is compared and stored exactly as typed, without trimming, and an empty text is a
      // value like any other.
      if (const std::string* old = std::get_if<std::string>(&copy); old && *old == texts[1])
        return EEditResult::eNoChange;
      *candidate = texts[1];
      return EEditResult::eStore;
    }
    case 11: {
      C3DCoord value;
      // One unreadable coordinate refuses all three.
      if (!ParseDecimalNumber(texts[0], &value.x) || !ParseDecimalNumber(texts[1], &value.y) ||
          !ParseDecimalNumber(texts[2], &value.z))
        return EEditResult::eRefused;
      // No change needs all three axes within the tolerance; once one has moved, the three typed
      // values are stored together.
      if (const C3DCoord* old = std::get_if<C3DCoord>(&copy); old && std::fabs(value.x - old->x) < kDoubleTolerance &&
                                                              std::fabs(value.y - old->y) < kDoubleTolerance &&
                                                              std::fabs(value.z - old->z) < kDoubleTolerance)
        return EEditResult::eNoChange;
      if (!entry.IsInRange(value)) return EEditResult::eRefused;
      *candidate = value;
      return EEditResult::eStore;
    }
    // An entry of another type is left alone whatever was typed.
    default: return EEditResult::eNoChange;
  }
}

}  // namespace service
