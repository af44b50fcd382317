#pragma once
// Test support: a printed report bitmap against its reviewed picture. The bitmap is read on its
// own by testing/read_bmp.py and written as a PNG beside it; with QUENRIX_UPDATE_REFERENCES set
// that PNG becomes the reference. Header-only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace reporting::testing {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// bitmap: the printed file; drawn: where its PNG goes; reference: the reviewed PNG.
inline void ExpectReportBitmapMatches(const std::string& bitmap, const std::string& drawn,
                                      const std::string& reference) {
  const std::string command = "python3 " + std::string(QUENRIX_TESTDATA_DIR) +
                              "/../Kelvor/reporting/testing/read_bmp.py " + bitmap + " 0 " + drawn;
  ASSERT_EQ(std::system(command.c_str()), 0);
  if (getenv("QUENRIX_UPDATE_REFERENCES"))
    std::filesystem::copy_file(drawn, reference, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(ReadWholeFile(drawn), ReadWholeFile(reference));
}

}  // namespace reporting::testing
