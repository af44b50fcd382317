// MLSD listings from the office FTP server: any bytes give one entry a non-empty line, with names
// that hold no line end, and a name the synchroniser would take is one that cannot leave the
// local root.

#include <cstdlib>
#include <string>

#include "Kelvor/sync/FTPClient.h"
#include "Kelvor/sync/SyncTree.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("folder-and-file", std::string_view("type=dir;modify=20240102030405; Designs\r\n"
                                                "type=file;size=42;modify=20241231235959; a;b.txt\r\n"));
  seeds.Add("current-and-parent", std::string_view("type=cdir; .\r\ntype=pdir; ..\r\n"));
  seeds.Add("no-facts", std::string_view(" name only\nsize=1\n"));
  seeds.Add("hostile", std::string_view("type=file;size=3; ../escape\r\ntype=dir; C:\\x\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<FTP::ListEntry> entries = FTP::ParseListing(text);
  size_t lines = 0, at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (end > at) ++lines;
    at = end + 1;
  }
  if (entries.size() != lines) std::abort();
  for (const FTP::ListEntry& entry : entries) {
    if (entry.m_strName.find_first_of("\r\n") != std::string::npos) std::abort();
    if (FTP::IsSafeEntryName(entry.m_strName) &&
        (entry.m_strName == ".." || entry.m_strName.find_first_of("/\\:") != std::string::npos))
      std::abort();
  }
  return 0;
}
