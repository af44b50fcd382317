// The device response monitor's services in the program, and the reading of a device handler's
// connection info.

#include "Kelvor/app/LatestDependencies.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "SharedLib/ui/MessageBox.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// Holds no state: each override hands its request to one of the program's free functions. Where
// the two share a name the leading :: is needed, because a plain call would find the member first,
// and ResumeNormalControl, for one, would then call itself without end.
class CProgramServices final : public CDeviceResponseMonitorServices {
 public:
  std::vector<CDeviceConnectionRecord> CollectConnectionRecords() override {
    std::vector<CDeviceHandlerConnectionInfo> infos;
    ::CollectConnectionRecords(&infos);
    std::vector<CDeviceConnectionRecord> records;
    records.reserve(infos.size());
    // Converts with the same function as OnConnectionInfo below, so collected records and pushed
    // ones reach the monitor in one form, here in the order the handlers were listed.
    for (const CDeviceHandlerConnectionInfo& info : infos) records.push_back(MakeDeviceConnectionRecord(info));
    return records;
  }
  void ReportDeviceStatusToControls(const std::set<LONG>& notResponding) override {
    ::ReportDeviceStatusToControls(notResponding);
  }
  void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) override {
    ::SelectControlMode(mode, parameter, notResponding);
  }
  void ResumeNormalControl() override { ::ResumeNormalControl(); }
  int ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo) override {
    return ShowMessageBoxStrings(title, text, whatToDo);
  }
  void PlayBeep(int pattern, int flag) override { ::PlayBeep(pattern, flag); }
  bool IsOperatorOptionEnabled(int option) override { return ::IsOperatorOptionEnabled(option); }
  bool AllowsPopupMessages() override { return ::AllowsPopupMessages(); }
  bool IsJxoMode() override { return GetSystemTypeFlag(); }
  bool IsUsingBladePitchSensor() override { return ::IsUsingBladePitchSensor(); }
  bool IsUsingBladeCrossSlopeSensor() override { return ::IsUsingBladeCrossSlopeSensor(); }
  int GetLeftVerticalGuidanceMethod() override { return ::GetLeftVerticalGuidanceMethod(); }
  int GetRightVerticalGuidanceMethod() override { return ::GetRightVerticalGuidanceMethod(); }
  bool IsCurrentBucketTiltBucket() override { return IsCurrentExcavatorBucketTiltBucket(); }
};

}  // namespace

CDeviceResponseMonitorServices& GetDeviceResponseMonitorServices() {
  // Made on the first call, which C++ guards against concurrent first callers, and never deleted,
  // so the reference stays valid even while static objects are torn down at exit.
  static CProgramServices* services = new CProgramServices;
  return *services;
}

void CDeviceResponseMonitor::OnConnectionInfo(const CDeviceHandlerConnectionInfo& info) {
  // The argument's type selects the CDeviceConnectionRecord overload, so this conversion is the
  // only step that touches the handler's own type.
  OnConnectionInfo(MakeDeviceConnectionRecord(info));
}
