/*
 * Answers WM_DESCRIBE_CONTROL by having the virtual Describe fill two strings owned by the sender,
 * passed as pointers in wParam and lParam; 0 means one was null.
 */
#include "SharedLib/ui/TestableStatic.h"

void CTestableStatic::Describe(std::string* className, std::string* content) {
  *className = "CTestableStatic";
  content->clear();
}

LRESULT CTestableStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESCRIBE_CONTROL) {
    auto* className = reinterpret_cast<std::string*>(wParam);
    auto* content = reinterpret_cast<std::string*>(lParam);
    if (!className || !content) return 0;
    Describe(className, content);
    return 1;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
