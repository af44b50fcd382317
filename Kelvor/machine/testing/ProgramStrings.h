#pragma once
// Test support: the string table of the grade program's resource sources (Kelvor/resources), read
// from the .qrc files. Header-only; the test program is given QUENRIX_TESTDATA_DIR.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "host/win/WinTypes.h"

namespace machine::testing {

inline std::filesystem::path GetProgramResourceFolder() {
  return std::filesystem::path(QUENRIX_TESTDATA_DIR) / ".." / "Kelvor" / "resources";
}

// Calls `take` with the match of every line of the .qrc files that matches `line` as a whole.
inline void ForEachProgramResourceLine(const std::regex& line, const std::function<void(const std::smatch&)>& take) {
  for (const auto& file : std::filesystem::directory_iterator(GetProgramResourceFolder())) {
    if (file.path().extension() != ".qrc") continue;
    std::ifstream in(file.path());
    std::string text;
    std::smatch match;
    while (std::getline(in, text))
      if (std::regex_match(text, match, line)) take(match);
  }
}

inline std::map<UINT, std::string> ReadProgramStrings() {
  std::map<UINT, std::string> strings;
  ForEachProgramResourceLine(std::regex(R"re(^string (\d+) "(.*)"\s*$)re"), [&](const std::smatch& match) {
    std::string value;
    const std::string raw = match[2];
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const char c = raw[++i];
        value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      } else {
        value += raw[i];
      }
    }
    strings[static_cast<UINT>(std::stoul(match[1]))] = value;
  });
  return strings;
}

}  // namespace machine::testing
