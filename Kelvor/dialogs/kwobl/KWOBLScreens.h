#pragma once
// The screens of a dozer whose machine controller keeps its measure-up (the KWOBL feature): the
// "Machine Dimensions" chooser of the configuration menu, the "GPS Antenna to Track" page, and the
// chassis pitch and roll the controller measured, on the diagnostics screen. The values are the
// controller's, read by CKWOBLMeasureUpExchange: none of these screens writes a setting. UI
// thread only.

#include <string>

#include "Kelvor/dialogs/dimensions/AntennaToTrackDetailsPage.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "host/mfc/Ctrls.h"

namespace kwobl {

// Opens the blade and antenna details on one page: 0 antenna to cutting edge, 1 antenna to
// track, 2 blade, 3 VZQ positions, 4 machine body, 5 ripper. Returns the sheet's result.
using CDetailsPageOpener = INT_PTR (*)(int page, CWnd* parent);
INT_PTR OpenDetailsPage(int page, CWnd* parent);

class CDimensionsSelectionDialogKWOBL : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1008;
  static constexpr int kList = 598;
  struct SItem {
    UINT m_nText;
    int m_nPage;
  };
  static constexpr SItem kItems[] = {{5619, 0}, {5623, 1}, {5618, 2}, {5614, 3}, {5616, 4}, {5617, 5}};

  // `opener` opens a page (OpenDetailsPage when null).
  explicit CDimensionsSelectionDialogKWOBL(CWnd* parent, CDetailsPageOpener opener = nullptr);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  // Opens the selected item's page and stays open; with an empty list it closes with OK.
  void OnOK() override;
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
  CDetailsPageOpener m_opener;
};

// A one-page sheet with the antenna-to-track page.
class CAntennatoTrackSheet : public CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet> {
 public:
  CAntennatoTrackSheet(CWnd* parent, bool kwobl);
  ~CAntennatoTrackSheet() override;
  CAntennatoTrackDetailsPage& GetPage() { return m_page; }

 private:
  CAntennatoTrackDetailsPage m_page;
};

// "Diagnostics - Sensors": the machine mainfall and slope the controller measured at its
// chassis calibration, shown once as magnitudes with the unit and a direction picture.
class CKWOBLSensorDiagnosticsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 5640;
  static constexpr int kControls[6] = {5642, 5641, 777, 5644, 5643, 532};
  static constexpr int kPitchValue = 5641;
  static constexpr int kPitchSymbol = 777;
  static constexpr int kRollValue = 5643;
  static constexpr int kRollSymbol = 532;

  explicit CKWOBLSensorDiagnosticsDialog(CWnd* parent = nullptr, bool kwobl = true);
  void OnAfterInit() override;
  std::string GetSymbolText(int control) const;

 private:
  void ShowValue(int valueControl, CIconStatic& symbol, double value);

  bool m_bKWOBL;
  Formatters::Slope m_formatter{eSlopePercent1};
  CIconStatic m_pitchSymbol;
  CIconStatic m_rollSymbol;
};

// The configuration menu's dialogs of this folder by name ("CDimensionsSelectionDialogKWOBL"):
// runs it and gives its result; false for a name that is not one of them.
bool RunKWOBLDialog(const std::string& name, CWnd* parent, INT_PTR* result);
// The diagnostics screen's sensor page of a KWOBL dozer.
void RunKWOBLSensorDiagnostics(CWnd* parent);

}  // namespace kwobl
