// The device response monitor's services in the program, and the reading of a device handler's
// connection info.

#include "Kelvor/app/LatestDependencies.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "SharedLib/ui/MessageBox.h"
#include "settings/schema/ProgramFacts.h"

namespace {

class CProgramServices final : public CDeviceResponseMonitorServices {
 public:
  std::vector<CDeviceConnectionRecord> CollectConnectionRecords() override {
    std::vector<CDeviceHandlerConnectionInfo> infos;
    ::CollectConnectionRecords(&infos);
    std::vector<CDeviceConnectionRecord> records;
    records.reserve(infos.size());
    for (const CDeviceHandlerConnectionInfo& info : infos) records.push_back(MakeDeviceConnectionRecord(info));
    return records;
  }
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
  bool IsJxoMode() override { return GetSystemTypeFlag(); }
  bool IsUsingBladePitchSensor() override { return ::IsUsingBladePitchSensor(); }
  bool IsUsingBladeCrossSlopeSensor() override { return ::IsUsingBladeCrossSlopeSensor(); }
  int GetLeftVerticalGuidanceMethod() override { return GetVerticalGuidanceMethod(eGuidanceLeft); }
  int GetRightVerticalGuidanceMethod() override { return GetVerticalGuidanceMethod(eGuidanceRight); }
  bool IsCurrentBucketTiltBucket() override { return IsCurrentExcavatorBucketTiltBucket(); }
};

}  // namespace

CDeviceResponseMonitorServices& GetDeviceResponseMonitorServices() {
  static CProgramServices* services = new CProgramServices;
  return *services;
}

CDeviceConnectionRecord MakeDeviceConnectionRecord(const CDeviceHandlerConnectionInfo& info) {
  CDeviceConnectionRecord record;
  record.m_lKind = info.m_nUniqueIdKind;
  record.m_lState = info.m_nConnectionState;
  record.m_lRequirement = info.m_nRequirement;
  record.m_lReceiverModel = info.m_nDeviceTypeCode;
  record.m_bConflict = info.m_bConflict;
  record.m_bFirmwareMismatch = info.m_bFirmwareMismatch;
  record.m_strName = info.m_strDeviceName;
  return record;
}

void CDeviceResponseMonitor::OnConnectionInfo(const CDeviceHandlerConnectionInfo& info) {
  OnConnectionInfo(MakeDeviceConnectionRecord(info));
}
