#pragma once
// Comparing what a DXF reader delivers with the expected files that testdata/dxf/make-fixtures.py
// writes with ezdxf: lines of words, numbers compared within 1e-9, other words exactly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Plimvar::testing {

// The bytes of a file in testdata/dxf/.
inline std::string DxfTestdata(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/dxf/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> DxfWords(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Lines equal word by word, numbers within 1e-9.
inline void ExpectSameDxfLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::string all;
  for (const std::string& line : actual) all += line + "\n";
  ASSERT_EQ(expected.size(), actual.size()) << all;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("expected: " + expected[i] + "\n  actual: " + actual[i]);
    const std::vector<std::string> want = DxfWords(expected[i]);
    const std::vector<std::string> got = DxfWords(actual[i]);
    ASSERT_EQ(want.size(), got.size());
    for (size_t w = 0; w < want.size(); ++w) {
      char* end = nullptr;
      const double number = std::strtod(want[w].c_str(), &end);
      if (end != want[w].c_str() && *end == '\0') {
        EXPECT_NEAR(number, std::strtod(got[w].c_str(), nullptr), 1e-9) << "word " << w;
      } else {
        EXPECT_EQ(want[w], got[w]);
      }
    }
  }
}

}  // namespace Plimvar::testing
