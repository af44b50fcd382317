// The device response monitor's services in the grade program: the controls, the message boxes,
// the beeper, the operator options, the pop-up switch and the guidance settings; the machine's
// own answers come from the defaults.

#include "Kelvor/app/DeviceResponseMonitorServices.h"

#include "Kelvor/app/NeighbourServices.h"
#include "SharedLib/ui/MessageBox.h"

namespace {

class CProgramServices final : public CDeviceResponseMonitorDefaults {
 public:
  void ReportDeviceStatusToControls(const std::set<LONG>& notResponding) override {
    RelayDeviceStatusToControls(notResponding);
  }
  void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) override {
    RelaySelectControlMode(mode, parameter, notResponding);
  }
  void ResumeNormalControl() override { RelayResumeNormalControl(); }
  int ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo) override {
    return ShowMessageBoxStrings(title, text, whatToDo);
  }
  void PlayBeep(int pattern, int flag) override { PlayProgramBeep(pattern, flag != 0); }
  bool IsOperatorOptionEnabled(int option) override { return ::IsOperatorOptionEnabled(option); }
  bool AllowsPopupMessages() override { return ::AllowsPopupMessages(); }
  int GetLeftVerticalGuidanceMethod() override { return GetVerticalGuidanceMethod(eGuidanceLeft); }
  int GetRightVerticalGuidanceMethod() override { return GetVerticalGuidanceMethod(eGuidanceRight); }
};

}  // namespace

std::shared_ptr<CDeviceResponseMonitorServices> MakeProgramDeviceResponseMonitorServices() {
  return std::make_shared<CProgramServices>();
}
