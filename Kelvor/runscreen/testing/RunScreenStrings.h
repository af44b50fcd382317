#pragma once
// Test support: the string table and the bitmaps of the grade program's resource sources
// (Kelvor/resources), read from the .qrc files, as a resource module for the tests that draw the
// run screen.

#include <map>
#include <memory>
#include <regex>
#include <string>

#include "Kelvor/machine/testing/ProgramStrings.h"
#include "SharedLib/ui/testing/StringResources.h"

namespace runscreen::testing {

using machine::testing::ForEachProgramResourceLine;
using machine::testing::GetProgramResourceFolder;
using machine::testing::ReadProgramStrings;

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
