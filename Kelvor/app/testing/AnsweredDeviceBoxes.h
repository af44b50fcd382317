#pragma once
// Tests of the whole program only: the program's device response services, but their message
// boxes are answered with Esc at once and their texts kept, for a UI loop with no one at the keys
// (a box left open would hold the run screen behind it; OK would open the set-up menu's
// diagnostics over it).

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/app/DeviceResponseMonitorServices.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "host/user/WinUser.h"

class CAnsweredDeviceBoxes final : public CDeviceResponseMonitorServices {
 public:
  explicit CAnsweredDeviceBoxes(std::shared_ptr<CDeviceResponseMonitorServices> program)
      : m_pProgram(std::move(program)) {}
  std::vector<CDeviceConnectionRecord> CollectConnectionRecords() override {
    return m_pProgram->CollectConnectionRecords();
  }
  void ReportDeviceStatusToControls(const std::set<LONG>& notResponding) override {
    m_pProgram->ReportDeviceStatusToControls(notResponding);
  }
  void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) override {
    m_pProgram->SelectControlMode(mode, parameter, notResponding);
  }
  void ResumeNormalControl() override { m_pProgram->ResumeNormalControl(); }
  int ShowMessageBox(const std::string&, const std::string& text, const std::string&) override {
    m_texts.push_back(text);
    return IDCANCEL;
  }
  void PlayBeep(int pattern, int flag) override { m_pProgram->PlayBeep(pattern, flag); }
  bool IsOperatorOptionEnabled(int option) override { return m_pProgram->IsOperatorOptionEnabled(option); }
  bool AllowsPopupMessages() override { return m_pProgram->AllowsPopupMessages(); }
  bool IsJxoMode() override { return m_pProgram->IsJxoMode(); }
  bool IsUsingBladePitchSensor() override { return m_pProgram->IsUsingBladePitchSensor(); }
  bool IsUsingBladeCrossSlopeSensor() override { return m_pProgram->IsUsingBladeCrossSlopeSensor(); }
  int GetLeftVerticalGuidanceMethod() override { return m_pProgram->GetLeftVerticalGuidanceMethod(); }
  int GetRightVerticalGuidanceMethod() override { return m_pProgram->GetRightVerticalGuidanceMethod(); }
  bool IsCurrentBucketTiltBucket() override { return m_pProgram->IsCurrentBucketTiltBucket(); }

  std::vector<std::string> m_texts;  // UI thread only

 private:
  std::shared_ptr<CDeviceResponseMonitorServices> m_pProgram;
};
