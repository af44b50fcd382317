#pragma once
// The macro table of report templates: entries {key, value, group}, group -1 for a global macro
// and 0 to 98 for the rows of a repeated line. Keys are "%" + name + "%" upper-cased with spaces
// as "_". Expansion replaces global macros and "%IDS=<number>%" string-resource tokens in a line;
// a line holding "$REP$" is repeated once per group whose macros fill all of its references, a
// line holding "$IF$" is output for the first such group only. Templates come from the storage
// card, so the expansion works in one pass: replaced text is never expanded again, and the
// produced text is bounded.

#include <functional>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"

namespace reporting {

struct SMacro {
  std::string m_strKey;
  std::string m_strValue;
  int m_nGroup = -1;
};

class CTemplateMacros {
 public:
  static constexpr int kGlobal = -1;
  static constexpr int kMaxGroups = 99;
  // The most text one template line may expand to.
  static constexpr size_t kMaxExpandedLine = 65536;

  CTemplateMacros();
  virtual ~CTemplateMacros();

  void AddMacro(const std::string& name, int group, const std::string& value);
  void AddGlobalMacro(const std::string& name, const std::string& value) { AddMacro(name, kGlobal, value); }
  static std::string MakeKey(const std::string& name);

  // Expands one report line into `out`; false when a repeated or conditional line produced
  // nothing. Rows of a repeated line are joined by the separator, and "\n" in such a line
  // becomes the separator.
  virtual bool Expand(const std::string& line, std::string* out, const std::string& separator) const;

  const std::vector<SMacro>& GetMacros() const { return m_macros; }
  // Where string resources come from; the program's resources by default.
  std::function<std::string(UINT)> m_loadString;

 private:
  std::vector<SMacro> m_macros;
};

}  // namespace reporting
