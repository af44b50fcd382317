#pragma once
// A static control that answers the screen description request of screen snapshots with its own
// class name and content (Describe), so that a test tool can read what it shows.

#include <string>

#include "host/mfc/Ctrls.h"

// Sent to each child control: wParam is a std::string* for the class name, lParam a
// std::string* for the content; non-zero when answered.
constexpr UINT kDescribeControlMessage = 0x8114;

class CTestableStatic : public CStatic {
 public:
  virtual void Describe(std::string* className, std::string* content);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
