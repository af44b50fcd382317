#pragma once
// Test support: the records of a pass file as the independent reader prints them
// ("NAME = value", or "error: ..." for a file it cannot read). Header-only; the test target
// defines QUENRIX_TESTDATA_DIR.

#include <cstdio>
#include <string>
#include <vector>

namespace reporting::testing {

inline std::vector<std::string> ReadPassFileRecords(const std::string& path) {
  const std::string command = "python3 " + std::string(QUENRIX_TESTDATA_DIR) +
                              "/../NavigationEngineLib/passfile/testing/read_pass_file.py '" + path + "' 2>&1";
  std::vector<std::string> records;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return records;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.find(" = ") != std::string::npos || line.rfind("error", 0) == 0) records.push_back(line);
  }
  pclose(pipe);
  return records;
}

}  // namespace reporting::testing
