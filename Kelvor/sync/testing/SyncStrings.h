#pragma once
// Makes the office synchronisation's texts (Kelvor/resources/officesync.qrc) the current string
// resources for the life of the object.

#include <map>
#include <string>

#include "SharedLib/ui/testing/StringResources.h"

namespace FTP::testing {

std::map<UINT, std::string> ReadSyncStrings();
// The string lines of one resource file of Kelvor/resources.
std::map<UINT, std::string> ReadResourceStrings(const std::string& file);

class CSyncStrings {
 public:
  CSyncStrings() { host::SetCurrentResourceModule(ui::testing::MakeStringModule(ReadSyncStrings())); }
  ~CSyncStrings() { host::SetCurrentResourceModule(nullptr); }
  CSyncStrings(const CSyncStrings&) = delete;
  CSyncStrings& operator=(const CSyncStrings&) = delete;
};

}  // namespace FTP::testing
