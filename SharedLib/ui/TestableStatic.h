#pragma once
// A static control that answers the screen description request of screen snapshots with its own
// class name and content (Describe), so that a test tool can read what it shows.

#include <string>

#include "SharedLib/ui/DescribeControl.h"
#include "host/mfc/Ctrls.h"

class CTestableStatic : public CStatic {
 public:
  virtual void Describe(std::string* className, std::string* content);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
