/*
 * Rewrites a printf format made for a 32-bit long into one that the host's formatter takes. It
 * walks the text once, copies plain characters and rebuilds each conversion from its parts in
 * their fixed order: flags, width, precision, length, letter. After a false result the output may
 * hold the part translated so far, so the result must be tested before the text is used.
 */
#include "SharedLib/log/PrintfFormat.h"

#include <cstring>

namespace {

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TranslatePrintfFormat(const char* format, std::string* translated) {
  translated->clear();
  if (!format) return false;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      translated->push_back(*p++);
      continue;
    }
    // Both signs are kept, because the result is itself a format.
    if (p[1] == '%') {
      translated->append("%%");
      p += 2;
      continue;
    }
    std::string piece = "%";
    ++p;
    while (IsFlag(*p)) piece.push_back(*p++);
    if (*p == '*') {
      piece.push_back(*p++);
    } else {
      while (IsDigit(*p)) piece.push_back(*p++);
    }
    if (*p == '.') {
      piece.push_back(*p++);
      if (*p == '*') {
        piece.push_back(*p++);
      } else {
        while (IsDigit(*p)) piece.push_back(*p++);
      }
    }
    std::string length;
    if (std::strncmp(p, "I64", 3) == 0) {
      length = "I64";
      p += 3;
    } else if (std::strncmp(p, "I32", 3) == 0) {
      length = "I32";
      p += 3;
    } else if (std::strncmp(p, "hh", 2) == 0 || std::strncmp(p, "ll", 2) == 0) {
      length.assign(p, 2);
      p += 2;
    } else if (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'I' || *p == 'z' || *p == 'j' || *p == 't' || *p == 'w') {
      length.assign(p, 1);
      p += 1;
    }
    const char conversion = *p;
    // The text ended inside a conversion, as in "50%".
    if (!conversion) return false;
    ++p;
    switch (conversion) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        // "%ld" becomes "%d" and "%I64d" becomes "%lld"; h, hh, ll, z, j and t stay as they are.
        if (length == "l" || length == "I32") {
          length.clear();
        } else if (length == "I64" || length == "L") {
          length = "ll";
        } else if (length == "I") {
          length = "z";
        } else if (length == "w") {
          return false;
        }
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (!length.empty() && length != "l" && length != "L") return false;
        length.clear();
        break;
      case 'c':
      case 'C':
      case 's':
      case 'S':
        if (!length.empty() && length != "l" && length != "h" && length != "w") return false;
        length.clear();
        break;
      case 'p':
        if (!length.empty()) return false;
        break;
      default:
        return false;
    }
    piece += length;
    piece.push_back(conversion == 'C' ? 'c' : conversion == 'S' ? 's' : conversion);
    *translated += piece;
  }
  return true;
}
