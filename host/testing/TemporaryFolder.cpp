#include "host/testing/TemporaryFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace host::testing {

std::string MakeTemporaryFolder(const std::string& stem, const std::string& base) {
  std::error_code error;
  const std::filesystem::path folder =
      base.empty() ? std::filesystem::temp_directory_path(error) : std::filesystem::path(base);
  if (error) return std::string();
  std::string pattern = (folder / (stem + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return std::string();
  return pattern;
}

CTemporaryFolder::CTemporaryFolder(const std::string& stem) : m_strPath(MakeTemporaryFolder(stem)) {}

CTemporaryFolder::~CTemporaryFolder() {
  if (m_strPath.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_strPath, ignored);
}

}  // namespace host::testing
