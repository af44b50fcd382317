#pragma once
// Makes the program's device texts (connection states, version prefix, diagnostics column texts)
// the current string resources while it exists, as the grade program's resources hold them.

#include "SharedLib/ui/testing/StringResources.h"

class CDeviceTexts {
 public:
  CDeviceTexts() {
    host::SetCurrentResourceModule(ui::testing::MakeStringModule({
        {20007, "V"},
        {20008, "Not Found"},
        {20009, "Waiting For Start"},
        {20010, "required"},
        {20011, "App."},
        {20012, "Loader"},
        {20013, "Configuration failed"},
        {20014, "Connected"},
        {20015, "Configuring"},
        {20016, "FW Not Matched"},
        {20017, "Conflicting"},
        {20064, "%1 error detected"},
    }));
  }
  ~CDeviceTexts() { host::SetCurrentResourceModule(nullptr); }
  CDeviceTexts(const CDeviceTexts&) = delete;
  CDeviceTexts& operator=(const CDeviceTexts&) = delete;
};
