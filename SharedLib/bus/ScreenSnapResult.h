#pragma once
// The shell's answer to a screen snapshot request (UI event 100): how the snapshot went and, when
// it was saved, the snapshot file and the name it goes under.

#include <string>

namespace SystemSnap {

class CScreenSnapResult {
 public:
  static constexpr int kSaved = 0;
  static constexpr int kNoStorage = 1;
  static constexpr int kNoRoom = 2;
  static constexpr int kWriteFailed = 3;

  CScreenSnapResult() = default;
  CScreenSnapResult(int result, std::string path, std::string name)
      : m_nResult(result), m_strPath(std::move(path)), m_strName(std::move(name)) {}

  int m_nResult = kWriteFailed;
  std::string m_strPath;  // the snapshot file, a Windows path; empty unless saved
  std::string m_strName;  // the file name the office stores it under
};

}  // namespace SystemSnap
