/*
 * Expands a report line in two rounds over a list of pieces. Global macros and string-resource
 * tokens are filled in first, then the mode codes are stripped from the text that is still
 * template, and a repeated or conditional line is filled again from a fresh copy for each group.
 * Text that came from a value sits in a closed piece of its own, so the later steps neither search
 * it, nor count its percent signs, nor turn its "\n" into a separator.
 */
#include "Kelvor/reporting/TemplateMacros.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "SharedLib/platform/ResourceString.h"

namespace reporting {

namespace {

// A piece of a line: template text (still open to expansion) or text a replacement produced.
struct SPiece {
  std::string m_strText;
  bool m_bTemplate;
};
using CPieces = std::vector<SPiece>;

// Replaces every occurrence of the keys in the template pieces, left to right, in one pass: at each
// place the first key of the list that matches wins. The count of replacements is returned.
template <class Match>
int ReplaceInPieces(CPieces* pieces, Match match) {
  int count = 0;
  CPieces result;
  for (SPiece& piece : *pieces) {
    if (!piece.m_bTemplate) {
      result.push_back(std::move(piece));
      continue;
    }
    std::string plain;
    const std::string& text = piece.m_strText;
    for (size_t i = 0; i < text.size();) {
      size_t length = 0;
      std::string value;
      // A percent sign that opens no key is copied like any other character and the scan moves on
      // by one, so in "%X%A%" with only "%A%" known, the second sign still opens the key.
      if (text[i] == '%' && match(text, i, &length, &value)) {
        if (!plain.empty()) result.push_back({std::move(plain), true});
        // The string was moved from, so it is cleared to a known empty state before it is filled
        // again.
        plain.clear();
        result.push_back({std::move(value), false});
        i += length;
        ++count;
      } else {
        plain += text[i++];
      }
    }
    if (!plain.empty()) result.push_back({std::move(plain), true});
  }
  *pieces = std::move(result);
  return count;
}

bool RemoveInPieces(CPieces* pieces, const std::string& code) {
  bool found = false;
  for (SPiece& piece : *pieces) {
    if (!piece.m_bTemplate) continue;
    for (size_t at = piece.m_strText.find(code); at != std::string::npos; at = piece.m_strText.find(code, at)) {
      piece.m_strText.erase(at, code.size());
      found = true;
    }
  }
  return found;
}

size_t CountPercents(const CPieces& pieces) {
  size_t n = 0;
  for (const SPiece& piece : pieces)
    if (piece.m_bTemplate) n += static_cast<size_t>(std::count(piece.m_strText.begin(), piece.m_strText.end(), '%'));
  return n;
}

std::string Join(const CPieces& pieces, const std::string* separator) {
  std::string text;
  for (const SPiece& piece : pieces) {
    if (!separator || !piece.m_bTemplate) {
      text += piece.m_strText;
      continue;
    }
    const std::string& t = piece.m_strText;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') {
        text += *separator;
        ++i;
      } else {
        text += t[i];
      }
    }
  }
  return text;
}

bool StartsWithAt(const std::string& text, size_t at, const std::string& key) {
  return !key.empty() && text.compare(at, key.size(), key) == 0;
}

}  // namespace

CTemplateMacros::CTemplateMacros() : m_loadString([](UINT id) { return LoadResourceStringOrEmpty(id); }) {}

CTemplateMacros::~CTemplateMacros() = default;

// "Cut depth" becomes "%CUT_DEPTH%". The loop takes unsigned characters because toupper is
// undefined for the negative values a plain char can hold.
std::string CTemplateMacros::MakeKey(const std::string& name) {
  std::string key = "%";
  for (unsigned char c : name) key += c == ' ' ? '_' : static_cast<char>(std::toupper(c));
  return key + "%";
}

// Appends without looking for an equal entry: if a key is added twice to one group, the earlier
// value is used, because the searches run from the front.
void CTemplateMacros::AddMacro(const std::string& name, int group, const std::string& value) {
  m_macros.push_back({MakeKey(name), value, group});
}

bool CTemplateMacros::Expand(const std::string& line, std::string* out, const std::string& separator) const {
  out->clear();
  CPieces work{{line, true}};
  if (line.find('%') != std::string::npos) {
    ReplaceInPieces(&work, [this](const std::string& text, size_t at, size_t* length, std::string* value) {
      for (const SMacro& macro : m_macros) {
        if (macro.m_nGroup != kGlobal || !StartsWithAt(text, at, macro.m_strKey)) continue;
        *length = macro.m_strKey.size();
        *value = macro.m_strValue;
        return true;
      }
      // "%IDS=<number>%": the text of that string resource.
      if (text.compare(at, 5, "%IDS=") != 0) return false;
      const char* begin = text.c_str() + at + 5;
      char* end = nullptr;
      const double number = std::strtod(begin, &end);
      const long id = end == begin ? 0 : std::lround(number);
      // Rebuilding the token from the parsed number accepts just its plain spelling: "%IDS=12%"
      // matches, "%IDS=012%" and "%IDS=12.0%" stay as text, and "%IDS=%" parses as 0 but fails
      // against "%IDS=0%".
      const std::string token = "%IDS=" + std::to_string(id) + "%";
      if (!StartsWithAt(text, at, token)) return false;
      *length = token.size();
      *value = id > 0 && m_loadString ? m_loadString(static_cast<UINT>(id)) : std::string();
      return true;
    });
  }
  const bool repeat = RemoveInPieces(&work, "$REP$");
  const bool conditional = RemoveInPieces(&work, "$IF$");
  if (!repeat && !conditional) {
    *out = Join(work, nullptr);
    if (out->size() > kMaxExpandedLine) out->resize(kMaxExpandedLine);
    return true;
  }
  // Two percent signs make one reference: "%A% %B%" holds four, so a group must make 2
  // replacements. The division rounds down, so one stray sign, as in "5% %A%", still gives 1.
  const int n = static_cast<int>(CountPercents(work) / 2);
  for (int group = 0; group < kMaxGroups; ++group) {
    CPieces copy = work;
    const int count =
        ReplaceInPieces(&copy, [this, group](const std::string& text, size_t at, size_t* length, std::string* value) {
          for (const SMacro& macro : m_macros) {
            if (macro.m_nGroup != group || !StartsWithAt(text, at, macro.m_strKey)) continue;
            *length = macro.m_strKey.size();
            *value = macro.m_strValue;
            return true;
          }
          return false;
        });
    // A group that fills some of the references is skipped and the search goes on; one that fills
    // none ends it. Without any references n is 0, so group 0 outputs the line once and the loop
    // then stops.
    if (count == n) {
      if (!out->empty()) *out += separator;
      *out += Join(copy, &separator);
      if (conditional || out->size() > kMaxExpandedLine) break;
    }
    if (count == 0) break;
  }
  if (out->size() > kMaxExpandedLine) out->resize(kMaxExpandedLine);
  return !out->empty();
}

}  // namespace reporting
