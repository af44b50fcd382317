#pragma once
// Test support: the string table and the bitmaps of the grade program's resource sources
// (Kelvor/resources), read from the .qrc files, as a resource module for the tests that draw the
// run screen.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "SharedLib/ui/testing/StringResources.h"

namespace runscreen::testing {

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

// The bitmap files the .qrc files name, by id.
inline std::map<UINT, std::string> ReadProgramBitmaps() {
  std::map<UINT, std::string> bitmaps;
  ForEachProgramResourceLine(std::regex(R"re(^bitmap (\d+) (\S+)\s*$)re"), [&](const std::smatch& match) {
    bitmaps[static_cast<UINT>(std::stoul(match[1]))] = (GetProgramResourceFolder() / match[2].str()).string();
  });
  return bitmaps;
}

// Makes the program's strings and bitmaps current for as long as it lives.
class CProgramStrings {
 public:
  CProgramStrings() {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(ReadProgramStrings(), {}, ReadProgramBitmaps()));
  }
  ~CProgramStrings() { host::SetCurrentResourceModule(nullptr); }
  CProgramStrings(const CProgramStrings&) = delete;
  CProgramStrings& operator=(const CProgramStrings&) = delete;
};

}  // namespace runscreen::testing
