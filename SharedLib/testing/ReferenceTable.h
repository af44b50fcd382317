#pragma once
// The reference tables under testdata/position: one case a line, a kind word and then numbers,
// comma-separated (1e308 for an absent value), made by the numpy scripts beside the data.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CReferenceRow {
  std::string strKind;
  std::vector<double> vecValues;
};

// The rows of testdata/<name>; none when the file cannot be read.
inline std::vector<CReferenceRow> ReadReferenceTable(const std::string& name) {
  std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/" + name);
  std::vector<CReferenceRow> rows;
  for (std::string line; std::getline(file, line);) {
    std::stringstream fields(line);
    CReferenceRow row;
    std::getline(fields, row.strKind, ',');
    for (std::string field; std::getline(fields, field, ',');) row.vecValues.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}
