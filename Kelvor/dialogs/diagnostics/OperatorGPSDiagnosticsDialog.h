#pragma once
// "Diagnostics - GPS": the operator's GNSS diagnostics sheet. One page per receiver shows the
// GPS mode, the satellites used, the PDOP and the vertical and horizontal position errors; a
// further page shows the quality of the correction data links (integrity over 100 s, 15 min and
// 3 h, latency, whether base-station information arrives). From it the operator opens the
// receiver tests and the sky plot. The texts come from the receivers' diagnostics message and
// the latest GNSS figures; after 2 s without a diagnostics message the pages read "No data".
// The sheet reads only. UI thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/PropertySheet.h"
#include "SharedLib/units/Utilities.h"
#include "devices/sensors/GPSDiagnosticInfo.h"

namespace diagnostics {

// What the sheet takes from the machine configuration and the operator options.
struct SGPSDiagnosticsFacts {
  bool m_bOneReceiver = true;
  bool m_bReceiverNaming = false;
  int m_anPlaces[2] = {0, 0};            // place codes of mast sides 0 and 1: 1 left, 2 right, 3 centre
  bool m_abGlonass[2] = {false, false};  // the first and the second receiver can track GLONASS
  bool m_bAllOptions = false;            // every operator option forced on
  bool m_bReceiverTests = false;         // option 56
  COLORREF m_receiverTestsColour = 0;
  bool m_bSkyPlot = false;  // option 180 and a master receiver of family 1 or 2
  COLORREF m_skyPlotColour = 0;
  CDistanceUnitsDescriptor m_distance;
};
SGPSDiagnosticsFacts ReadGPSDiagnosticsFacts();

class CGPSDiagnosticsPage : public UI::CPropertySheet::CPage {
 public:
  CGPSDiagnosticsPage(UINT dialogId, std::vector<int> controls);
  void OnAfterInit() override;
  // Writes the texts, the title and the shown state of the controls into the page.
  virtual void Refresh();

  std::vector<std::string> m_texts;
  std::string m_strTitle;

 protected:
  std::vector<int> m_controls;
};

class CGPSDiagnosticsAntennaPage : public CGPSDiagnosticsPage {
 public:
  static constexpr UINT kDialogId = 30;
  static constexpr int kGroup = 263;
  // The texts, in this order.
  enum EText : int {
    eUsed,
    ePDOP,
    eVertical,
    eHorizontal,
    eMode,
    ePositionStatus,
    eSearchStatus,
    eRow1Label,
    eRow1,
    eRow2Label,
    eRow2,
    eRow3Label,
    eRow3,
    eRow4Label,
    eRow4,
    eErrorLabel,
    eTextCount
  };
  CGPSDiagnosticsAntennaPage();
  void Refresh() override;
  bool OnSetActive() override;

  UINT m_nTitleId = 0;
  bool m_bRows34Wanted = false;

 private:
  bool m_bRows34Shown = true;
};

class CGPSDiagnosticsDataLinkPage : public CGPSDiagnosticsPage {
 public:
  static constexpr UINT kDialogId = 51;
  static constexpr int kFirstGroup = 295, kSecondGroup = 284;
  // Group 1's texts, then group 2's.
  enum EText : int {
    eIntegrity100s1,
    eIntegrity15min1,
    eIntegrity3h1,
    eLatency1,
    eBase1,
    eIntegrity100s2,
    eIntegrity15min2,
    eIntegrity3h2,
    eLatency2,
    eBase2,
    eTextCount
  };
  explicit CGPSDiagnosticsDataLinkPage(const SGPSDiagnosticsFacts& facts);
  void OnAfterInit() override;
  void Refresh() override;

  bool m_bLongTermShown = true;
  std::string m_strSecondTitle;

 private:
  const SGPSDiagnosticsFacts& m_facts;
};

using CGPSDiagnosticsMessages = MaxRate<CGPSDiagnosticInfo, MaxRate<CGPSInfo>>;

class COperatorGPSDiagnosticsDialog : public CWindowsMessageHandlerAdapter<UI::CPropertySheet> {
 public:
  static constexpr UINT kCaption = 1460;
  static constexpr DWORD kTimerMs = 1000;
  static constexpr DWORD kNoDataMs = 2000;
  static constexpr DWORD kGPSInfoAgeMs = 5000;

  COperatorGPSDiagnosticsDialog(UINT captionId, const SGPSDiagnosticsFacts& facts, CWnd* parent = nullptr);
  ~COperatorGPSDiagnosticsDialog() override;

  void OnSheetInitialised() override;
  void OnSheetDestroyed() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGPSDiagnosticInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CGPSInfo> info) override;

  // The shared formats: a GPS mode's text; an integrity byte (of 255) as a percentage; a latency
  // in tenths; a position error in millimetres in the display unit ("N/A" for 4095).
  static std::string ModeText(int mode);
  static std::string IntegrityText(BYTE integrity);
  static std::string LatencyText(BYTE tenths);
  // The receiver record's codes: RTK accuracy level (empty for an unknown one), RTK position and
  // search status (an unknown code as "<code> - Undefined fault"), signal kind ("L1:" ...), and
  // a satellite count (">14" for 15).
  static std::string AccuracyLevelText(int level);
  static std::string PositionStatusText(int code);
  static std::string SearchStatusText(int code);
  static std::string SignalKindText(int kind);
  static std::string CountText(BYTE count);
  std::string ErrorText(WORD millimetres) const;

  CGPSDiagnosticsAntennaPage& GetAntennaPage(int index) { return index == 0 ? m_first : m_second; }
  CGPSDiagnosticsDataLinkPage& GetDataLinkPage() { return m_dataLink; }

  // The screens the sheet opens, replaceable by the tests; by default the receiver tests for the
  // first receiver and the sky plot.
  std::function<void()> m_runReceiverTests;
  std::function<void()> m_runSkyPlot;

 private:
  void Subscribe();
  void Unsubscribe();
  void UpdateAntennaPage(CGPSDiagnosticsAntennaPage& page, const CGPSPositionDiagnosticsData* record, int mode,
                         int receiver);
  void UpdateDataLink(bool first, const CGPSDataLinkDiagnosticsData* link, const CGPSPositionDiagnosticsData* record);
  void UpdateFigures();
  void ShowNoData();
  void RefreshShownPage();

  SGPSDiagnosticsFacts m_facts;
  CGPSDiagnosticsAntennaPage m_first;
  CGPSDiagnosticsAntennaPage m_second;
  CGPSDiagnosticsDataLinkPage m_dataLink;
  bool m_bSubscribed = false;
  DWORD m_dwLastInfoTick = 0;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  std::string m_astrSuffix[2];
  std::shared_ptr<const CGPSInfo> m_pLatestFigures;
  DWORD m_dwFiguresTick = 0;
  int m_anModes[2] = {1, 1};
};

// Opens the sheet modally ("Diagnostics - GPS").
void RunOperatorGPSDiagnostics(CWnd* parent);

}  // namespace diagnostics
