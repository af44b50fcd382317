#pragma once
// Temporary folders for tests and fuzz targets: each made fresh with a unique name, so that runs
// side by side never share one.

#include <string>

namespace host::testing {

// Makes a new, empty folder whose name starts with stem, in base (the system's temporary folder,
// $TMPDIR or /tmp, when base is empty). Empty when it cannot be made.
std::string MakeTemporaryFolder(const std::string& stem, const std::string& base = std::string());

// A temporary folder for the life of the object: made when it is constructed (Path() is empty
// when that failed) and removed with all it holds when it is destroyed.
class CTemporaryFolder {
 public:
  explicit CTemporaryFolder(const std::string& stem = "quenrix-test");
  ~CTemporaryFolder();
  CTemporaryFolder(const CTemporaryFolder&) = delete;
  CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

  const std::string& Path() const { return m_strPath; }
  // The host path of a file in the folder.
  std::string File(const std::string& name) const { return m_strPath + "/" + name; }

 private:
  std::string m_strPath;
};

}  // namespace host::testing
