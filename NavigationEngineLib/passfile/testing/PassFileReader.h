#pragma once
// Test support: a pass file as the independent reader (read_pass_file.py beside this header)
// prints it. Header-only; the test target defines QUENRIX_TESTDATA_DIR.

#include <cstdio>
#include <string>
#include <vector>

namespace passfile::testing {

// Every line the reader prints for the file, then "exit <status>".
// With types, each record names its tag as "NAME/type", so the forms of one name tell apart.
inline std::vector<std::string> ReadPassFileLines(const std::string& path, bool types = false) {
  const std::string command = "python3 " + std::string(QUENRIX_TESTDATA_DIR) +
                              "/../NavigationEngineLib/passfile/testing/read_pass_file.py '" + path + "'" +
                              (types ? " --types" : "") + " 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  lines.push_back("exit " + std::to_string(pclose(pipe)));
  return lines;
}

// Only the records ("NAME = value") and an "error: ..." line for a file it cannot read.
inline std::vector<std::string> ReadPassFileRecords(const std::string& path, bool types = false) {
  std::vector<std::string> records;
  for (const std::string& line : ReadPassFileLines(path, types))
    if (line.find(" = ") != std::string::npos || line.rfind("error", 0) == 0) records.push_back(line);
  return records;
}

}  // namespace passfile::testing
