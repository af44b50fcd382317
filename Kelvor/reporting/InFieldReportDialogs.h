#pragma once
// The in-field report's dialogs. "In-Field Reporting" holds the report's filters (layer, over-lift
// threshold, how many weak and under-passed areas of which size, the pass count of an
// under-passed area) and the soft keys "Test\nPrinter" and "Generate\nReport"; it runs the report
// through CInFieldReportSession on the answers it receives from the bus. While a report is being
// generated, OK, Esc and the card door stop the statistics instead of closing the dialog.
// "In-Field Report" shows the report's text lines, each with its colour image, and prints them
// with "Print\nReport". UI thread only.

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/reporting/InFieldReport.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/controls/TickCrossList.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "SharedLib/units/Utilities.h"
#include "host/mfc/Ctrls.h"
#include "host/mfc/GdiObject.h"
#include "settings/dialog/NumericEditEntries.h"

class CActionMessageWindow;
class CRemovableStorageDeviceEvent;

namespace reporting {

// An area setting (square metres) shown in the display distance unit squared with one decimal;
// the unit static shows the unit's label and "²". The range message's limits are converted alike.
template <class Store, class Key>
class CAreaEditEntry : public UI::CSharedDoubleEntry<Store, Key> {
 public:
  using Base = UI::CSharedDoubleEntry<Store, Key>;
  // units: the display distance unit (EDistanceUnits).
  CAreaEditEntry(int editId, int unitsId, Store& store, const Key& key, UINT rangeMessageId, int units)
      : Base(editId, unitsId, store, key, true, true, rangeMessageId, nullptr) {
    MakeDistanceUnitsDescriptor(units, false, &m_units);
    this->m_formatter.m_dScale = m_units.m_dFactor * m_units.m_dFactor;
    this->m_formatter.m_nMaxDecimals = this->m_formatter.m_nMinDecimals = 1;
    this->m_formatter.UpdateRoundingOffset();
  }
  const CDistanceUnitsDescriptor& GetUnitDescriptor() const { return m_units; }

 protected:
  void Initialise(CWnd* dialog) override {
    Base::Initialise(dialog);
    if (this->GetUnits().m_hWnd) this->GetUnits().SetWindowText((m_units.m_strLabel + "\xC2\xB2").c_str());
  }
  void Load(double stored) override {
    if (stored != Base::kNone) this->ShowValue(stored);
  }
  double ReadEdit() override {
    const double value = this->GetCurrentValue();
    return std::isfinite(value) ? value : Base::kNone;
  }
  std::string FormatLimit(double stored) override {
    return this->m_formatter.Format(stored * this->m_formatter.m_dScale);
  }

 private:
  CDistanceUnitsDescriptor m_units;
};

// A per-cent setting shown as stored, with one decimal; the unit static keeps its "%".
template <class Store, class Key>
class CPercentEditEntry : public UI::CSharedDoubleEntry<Store, Key> {
 public:
  using Base = UI::CSharedDoubleEntry<Store, Key>;
  CPercentEditEntry(int editId, int unitsId, Store& store, const Key& key, UINT rangeMessageId)
      : Base(editId, unitsId, store, key, true, true, rangeMessageId, nullptr) {
    this->m_formatter.m_dScale = 1.0;
    this->m_formatter.m_nMaxDecimals = this->m_formatter.m_nMinDecimals = 1;
    this->m_formatter.UpdateRoundingOffset();
  }

 protected:
  void Initialise(CWnd* dialog) override {
    Base::Initialise(dialog);
    if (this->GetUnits().m_hWnd) this->GetUnits().SetWindowText("%");
  }
  void Load(double stored) override {
    if (stored != Base::kNone) this->ShowValue(stored);
  }
  double ReadEdit() override {
    const double value = this->GetCurrentValue();
    return std::isfinite(value) ? value : Base::kNone;
  }
  std::string FormatLimit(double stored) override { return this->m_formatter.Format(stored); }
};

// The report's lines in a tree control, one root item per line with the image 2 x its icon
// number (0 for numbers outside 0 to 9) cut from bitmap 5487; the selected image is the next one.
// The images are 16 pixels wide when any line has an icon, 1 pixel (nothing visible) otherwise.
// The tree control, made before the tick-cross list that works on it.
struct SColourListTree {
  CTreeCtrl m_listTree;
};

class CColourAnnotatedList : private SColourListTree, public UI::CTickCrossList, public UI::CEntry {
 public:
  static constexpr UINT kImages = 5487;
  static constexpr COLORREF kMask = RGB(255, 0, 255);

  CColourAnnotatedList(int treeId, std::vector<SReportTextLine> lines);
  ~CColourAnnotatedList() override;

  static int ImageOf(int icon) { return icon >= 0 && icon <= 9 ? 2 * icon : 0; }

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;

  CTreeCtrl& GetTree() { return m_listTree; }
  // The width the images were cut to, 0 before the list is shown.
  int GetImageWidth() const { return m_nImageWidth; }
  int GetImageCount() const { return m_images.GetSafeHandle() ? m_images.GetImageCount() : 0; }

 private:
  int m_nTreeId;
  std::vector<SReportTextLine> m_lines;
  CImageList m_images;
  int m_nImageWidth = 0;
};

class CInFieldReportDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5475;
  static constexpr int kList = 3467;
  static constexpr UINT kPrintReportText = 5509;

  // print: prints the report on its driver (the session's Print).
  CInFieldReportDialog(const std::vector<SReportTextLine>& lines, std::function<bool()> print);
  ~CInFieldReportDialog() override;

  // Each TAB becomes blanks up to the next multiple of 8 characters, trailing blanks go, and the
  // empty lines at the end are dropped.
  static std::vector<SReportTextLine> PrepareLines(const std::vector<SReportTextLine>& lines);

  // Ignored while a print runs.
  void OnPrintReport();
  bool IsPrinting() const { return m_bPrinting; }
  const std::vector<SReportTextLine>& GetLines() const { return m_lines; }
  CColourAnnotatedList& GetList() { return *m_pList; }

 private:
  std::vector<SReportTextLine> m_lines;
  std::function<bool()> m_print;
  CColourAnnotatedList* m_pList = nullptr;
  bool m_bPrinting = false;
};

using CInFieldReportMessages =
    MaxRate<CInFieldCompactionReportResponse, MaxRate<CProcessPositionResponse, MaxRate<CRemovableStorageDeviceEvent>>>;

class CInFieldReportSettingsDialog : public UI::CSubscribingDialog<CInFieldReportMessages, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 5476;
  static constexpr int kLayer = 3468, kWeakAreas = 3469, kWeakAreaSize = 5486, kWeakUnits = 3474, kOverLift = 3484,
                       kOverLiftUnits = 3541, kUnderPassedAreas = 3480, kUnderPassedSize = 3481,
                       kUnderPassedUnits = 3537, kPassCount = 3482, kLowKZQHead = 3535;
  static constexpr UINT kGenerateText = 5481, kTestPrinterText = 5482, kAreaRangeText = 5483, kPercentRangeText = 5520,
                        kLowKZQText = 5567;
  static constexpr int kReportOption = 230;
  static constexpr int kRestrictedCommand = 255;
  static constexpr COLORREF kRestrictedCaptionColour = RGB(255, 0, 0);
  static constexpr DWORD kTickMs = 1000;

  // services: what the session needs; the opener gives the template loader (and the facts),
  // the dialog fills in the rest where it is left empty: the grid's loading state, configuration
  // change 86, the position request on the bus, the report's cancel event, its own message boxes,
  // wait message and report dialog. softkeyCommand: the soft keys' command value (0, or 255 when
  // the operator options restrict the report).
  explicit CInFieldReportSettingsDialog(SInFieldReportServices services, int softkeyCommand = 0,
                                        int distanceUnits = -1);
  ~CInFieldReportSettingsDialog() override;

  void OnGenerateReport();
  void OnTestPrinter();
  void OnOK() override;
  void OnCancel() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CInFieldCompactionReportResponse> payload) override;
  void ProcessMessage(std::shared_ptr<const CProcessPositionResponse> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnBeforeDestroy() override;

  CInFieldReportSession& GetSession() { return *m_pSession; }
  // The report dialog's modal run; tests replace it.
  std::function<INT_PTR(CInFieldReportDialog&)> m_runReport;

 private:
  void ShowWait(const std::string& text, const std::string& secondary);
  void HideWait();
  void ShowReport(const std::vector<SReportTextLine>& lines);

  std::unique_ptr<CInFieldReportSession> m_pSession;
  std::unique_ptr<CActionMessageWindow> m_pWait;
  std::shared_ptr<CThreadedTimer> m_pTick;
};

// Opens "In-Field Reporting" modally with the program's services; the template loader and the
// soft keys' command value come from the caller.
INT_PTR RunInFieldReportSettingsDialog(std::function<std::string(const std::string& name)> loadTemplate,
                                       int softkeyCommand);

}  // namespace reporting
