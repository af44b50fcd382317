#pragma once
// The total-station diagnostics sheet: three pages about a tracking total station (the machine
// target, the instrument station and the backsight), one soft key each. The sheet keeps each
// page's texts, subscribes to the robotic station's status record while its window lives and
// offers the formatting its pages share; a program's subclass fills the texts from an
// instrument's own status record. The sheet only reads: it sends nothing.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/PropertySheet.h"
#include "SharedLib/units/Utilities.h"
#include "devices/iomanager/TamsoInfo.h"

namespace diagnostics {

// One page: a group box with the page's title and a value static per text.
class CQYJDiagnosticsPage : public UI::CPropertySheet::CPage {
 public:
  static constexpr int kGroup = 239;
  CQYJDiagnosticsPage(UINT dialogId, std::vector<int> controls);

  void OnAfterInit() override;
  // Writes the texts (and the title, when it has one) into the page's controls.
  void Refresh();

  std::vector<std::string> m_texts;
  std::string m_strTitle;

 private:
  std::vector<int> m_controls;
};

class CQYJTargetDiagnosticsPage : public CQYJDiagnosticsPage {
 public:
  static constexpr UINT kDialogId = 20133;
  CQYJTargetDiagnosticsPage();
};
class CQYJStationDiagnosticsPage : public CQYJDiagnosticsPage {
 public:
  static constexpr UINT kDialogId = 20134;
  CQYJStationDiagnosticsPage();
};
class CQYJBacksightDiagnosticsPage : public CQYJDiagnosticsPage {
 public:
  static constexpr UINT kDialogId = 20135;
  CQYJBacksightDiagnosticsPage();
};

class COperatorQYJDiagnosticsDialog : public CWindowsMessageHandlerAdapter<UI::CPropertySheet> {
 public:
  static constexpr UINT kNotAvailable = 20005;
  static constexpr UINT kKeyTexts[3] = {20130, 20131, 20132};

  // flag: 1 for a tracking instrument whose own record fills the pages.
  COperatorQYJDiagnosticsDialog(UINT captionId, int flag, const CDistanceUnitsDescriptor& distance,
                                CWnd* parent = nullptr);
  ~COperatorQYJDiagnosticsDialog() override;

  void OnSheetInitialised() override;
  void OnSheetDestroyed() override;
  using CWindowsMessageHandlerAdapter<UI::CPropertySheet>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTamsoInfo> info) override;

  // The shared formats: a distance in display units with three decimals, a number with the
  // decimals, an angle in degrees; each "N/A" without a value.
  std::string FormatDistance(double metres) const;
  std::string FormatNumber(double value, int decimals) const;
  std::string FormatAngle(double radians) const;
  // The compensator state: 1 "Off", 2 "OK", 3 "Out of range", else "N/A".
  std::string CompensatorText(int state) const;

  CQYJTargetDiagnosticsPage& GetTargetPage() { return m_target; }
  CQYJStationDiagnosticsPage& GetStationPage() { return m_station; }
  CQYJBacksightDiagnosticsPage& GetBacksightPage() { return m_backsight; }
  int GetFlag() const { return m_nFlag; }
  DWORD GetLastRecordTick() const { return m_dwRecordTick; }

 protected:
  // The pages' windows exist: the subclass fills their texts.
  virtual void OnPagesInitialised() {}
  virtual void SubscribeRecords();
  virtual void UnsubscribeRecords();
  void RefreshPages();

  std::string m_strNotAvailable;
  DWORD m_dwRecordTick = 0;

 private:
  CDistanceUnitsDescriptor m_distance;
  int m_nFlag;
  bool m_bSubscribed = false;
  CQYJTargetDiagnosticsPage m_target;
  CQYJStationDiagnosticsPage m_station;
  CQYJBacksightDiagnosticsPage m_backsight;
};

}  // namespace diagnostics
