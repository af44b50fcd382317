#include "Kelvor/sync/testing/SyncStrings.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace FTP::testing {

std::map<UINT, std::string> ReadSyncStrings() { return ReadResourceStrings("officesync.qrc"); }

std::map<UINT, std::string> ReadResourceStrings(const std::string& file) {
  std::map<UINT, std::string> strings;
  std::ifstream in(std::filesystem::path(QUENRIX_TESTDATA_DIR) / ".." / "Kelvor" / "resources" / file);
  const std::regex pattern(R"re(^string (\d+) "(.*)"\s*$)re");
  std::string line;
  std::smatch match;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, match, pattern)) continue;
    std::string value;
    const std::string raw = match[2];
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const char c = raw[++i];
        value += c == 'n' ? '\n' : c;
      } else {
        value += raw[i];
      }
    }
    strings[static_cast<UINT>(std::stoul(match[1]))] = value;
  }
  return strings;
}

}  // namespace FTP::testing
