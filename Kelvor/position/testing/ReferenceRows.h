#pragma once
// The numpy reference tables under testdata/position: one case a line, a kind word first and
// then the numbers (inputs, then expected outputs; 1e308 for absent values).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CReferenceRow {
  std::string strKind;
  std::vector<double> vecValues;
};

inline std::vector<CReferenceRow> ReadReferenceRows(const std::string& fileName) {
  std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/position/" + fileName);
  std::vector<CReferenceRow> rows;
  std::string line;
  while (std::getline(file, line)) {
    std::stringstream fields(line);
    CReferenceRow row;
    std::getline(fields, row.strKind, ',');
    for (std::string field; std::getline(fields, field, ',');) row.vecValues.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}
