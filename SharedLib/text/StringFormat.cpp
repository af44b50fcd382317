#include "SharedLib/text/StringFormat.h"

#include <cstdio>
#include <cstring>

#include "host/win/WinError.h"

namespace {

// The starting room of a format and its growth: 15, 214, 513, 961, 1633, ...
constexpr size_t kFirstRoom = 15;
constexpr size_t kStackRoom = 1024;
size_t GrowRoom(size_t room) { return (3 * room + 384) / 2; }

// The length modifier a conversion ends up with in the C library's format.
enum class EWidth { Default, Char, Short, Int32, Int64, Size, LongDouble };

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

void AppendModifier(std::string* out, EWidth width, char conversion) {
  bool integer = std::strchr("diouxX", conversion) != nullptr;
  if (!integer) {
    if (width == EWidth::LongDouble && std::strchr("fFeEgGaA", conversion)) out->push_back('L');
    return;
  }
  switch (width) {
    case EWidth::Char: out->append("hh"); break;
    case EWidth::Short: out->push_back('h'); break;
    case EWidth::Int64: out->append("ll"); break;
    case EWidth::Size: out->push_back('z'); break;
    default: break;
  }
}

// Rewrites the format into the C library's form; false when it is not a valid format.
bool TranslateFormat(const char* format, std::string* out) {
  out->clear();
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out->push_back(*p++);
      continue;
    }
    ++p;
    if (*p == '%') {
      out->append("%%");
      ++p;
      continue;
    }
    std::string spec = "%";
    while (IsFlag(*p)) spec.push_back(*p++);
    if (*p == '*') {
      spec.push_back(*p++);
    } else {
      while (*p >= '0' && *p <= '9') spec.push_back(*p++);
    }
    if (*p == '.') {
      spec.push_back(*p++);
      if (*p == '*') {
        spec.push_back(*p++);
      } else {
        while (*p >= '0' && *p <= '9') spec.push_back(*p++);
      }
    }
    EWidth width = EWidth::Default;
    if (std::strncmp(p, "I64", 3) == 0) {
      width = EWidth::Int64;
      p += 3;
    } else if (std::strncmp(p, "I32", 3) == 0) {
      width = EWidth::Int32;
      p += 3;
    } else if (*p == 'I') {
      width = EWidth::Size;
      ++p;
    } else if (p[0] == 'h' && p[1] == 'h') {
      width = EWidth::Char;
      p += 2;
    } else if (*p == 'h') {
      width = EWidth::Short;
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      width = EWidth::Int64;
      p += 2;
    } else if (*p == 'l' || *p == 'w') {
      // The original's long is 32 bits; before s or c the modifier marked a wide text or
      // character, which is UTF-8 text here like every other.
      width = EWidth::Int32;
      ++p;
    } else if (*p == 'L') {
      width = EWidth::LongDouble;
      ++p;
    } else if (*p == 'z' || *p == 't' || *p == 'j') {
      width = *p == 'j' ? EWidth::Int64 : EWidth::Size;
      ++p;
    }
    char conversion = *p;
    if (conversion == '\0') return false;
    ++p;
    switch (conversion) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        AppendModifier(&spec, width, conversion);
        spec.push_back(conversion);
        break;
      case 'c': case 'C':
        spec.push_back('c');
        break;
      case 's': case 'S':
        spec.push_back('s');
        break;
      case 'p':
        spec.push_back('p');
        break;
      default:
        // %n among them: it writes through a pointer argument.
        return false;
    }
    out->append(spec);
  }
  return true;
}

int32_t FormatInto(std::string* text, size_t position, const char* format, va_list args) {
  if (!text || position > text->size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::string translated;
  int count = -1;
  if (format && TranslateFormat(format, &translated)) {
    // Most texts fit the buffer on the stack and are formatted once.
    char first[kStackRoom];
    va_list copy;
    va_copy(copy, args);
    count = vsnprintf(first, sizeof first, translated.c_str(), copy);
    va_end(copy);
    if (count >= 0 && static_cast<size_t>(count) < sizeof first) {
      text->insert(position, first, static_cast<size_t>(count));
      return count;
    }
    if (count >= 0) {
      // A longer text: the room grows by its sequence until the text fits, and the C library,
      // which reports the length it needs, formats it once more.
      size_t room = kFirstRoom;
      while (room < static_cast<size_t>(count)) room = GrowRoom(room);
      if (room > text->max_size() - text->size()) {
        count = -1;
      } else {
        std::string grown(room + 1, '\0');
        va_copy(copy, args);
        int again = vsnprintf(grown.data(), grown.size(), translated.c_str(), copy);
        va_end(copy);
        if (again == count) {
          text->insert(position, grown.data(), static_cast<size_t>(count));
          return count;
        }
        count = -1;
      }
    }
  }
  text->insert(position, kFormatErrorText);
  return -1;
}

}  // namespace

int32_t FormatIntoString(std::string* text, size_t position, const char* format, va_list args) {
  return FormatInto(text, position, format, args);
}

int32_t FormatIntoWideString(std::string* text, size_t position, const char* format, va_list args) {
  return FormatInto(text, position, format, args);
}

int32_t AssignFormattedString(std::string* text, const char* format, ...) {
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  text->clear();
  va_list args;
  va_start(args, format);
  int32_t result = FormatIntoString(text, 0, format, args);
  va_end(args);
  return result;
}

std::string FormatString(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  FormatIntoString(&text, 0, format, args);
  va_end(args);
  return text;
}
