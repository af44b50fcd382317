#pragma once
// "Vertical Guidance Method": the operator chooses how vertical guidance follows the design, as
// a triple (method, left source, right source). On a blade machine with lift sensors and no 3D
// sensor the list shows one item per sensor combination, drawn as the blade with its sensors; in
// the selection variant each item carries a tick and the operator also chooses which
// combinations the run screen offers at all. Otherwise the list shows one item per method and
// the sources stay as they were. The page beside the list shows the selected method's name,
// description and picture.
//
// The dialog edits the triple only: the set-up reads it after OK. Nothing is stored on Esc; OK
// stores the ticks (selection variant) and the blade focus the sources call for (combination
// list). UI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "Kelvor/runscreen/ConfigListBox.h"
#include "Kelvor/runscreen/SensorComboList.h"
#include "Kelvor/runscreen/SensorImageListBox.h"
#include "Kelvor/runscreen/VerticalGuidanceFloatingPage.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"

namespace guidance {

// Source codes of the left and right sensor type settings.
enum EGuidanceSourceCode { eSourceNone = 0, eSourceCrossSlope = 1, eSource3D = 2, eSourceLaser = 3, eSourceSonic = 4 };

// The blade focus (0 left tip, 1 right tip, 2 both) that new sources call for, from the focus and
// the sources stored now: a single-sided pair guides on its side, and a lift sensor newly put on
// the side opposite the focus, where none was, takes the focus. Any other case keeps the focus.
int SelectBladeFocusForSensors(int focus, int storedLeft, int storedRight, int newLeft, int newRight);

// What the dialog asks of the program's operator options.
struct SMethodDialogOptions {
  // The all-options (manager) flag: every option is offered and items show whether theirs is on.
  std::function<bool()> m_allOptions;
  std::function<bool(int option)> m_isSelected;
  std::function<unsigned int(int option)> m_softkeyState;
};
// The program's answers (the operator option list registered at start-up).
SMethodDialogOptions ProgramMethodDialogOptions();

class CVerticalGuidanceMethodDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1043;
  static constexpr int kListControl = 20547;
  static constexpr int kLabel = 20545;
  static constexpr int kPageControl = 728;
  static constexpr UINT kTickBitmap = 20281;
  static constexpr UINT kOptionIcons = 380;
  static constexpr int kSelectionOption = 211;
  static constexpr int kTickKey = 0;
  static constexpr int kDiagnosticsKey = 5;
  // Sensor detection found a new set of sensors.
  static constexpr unsigned int kSensorsDetectedEvent = 157;

  // combos: the machine's sensor combinations (not owned; needed for the combination list).
  CVerticalGuidanceMethodDialog(int method, int left, int right, CSensorComboList* combos, CWnd* parent,
                                SMethodDialogOptions options = ProgramMethodDialogOptions());
  ~CVerticalGuidanceMethodDialog() override;

  int GetSelectedMethod() const { return m_nMethod; }
  int GetSelectedLeft() const { return m_nLeft; }
  int GetSelectedRight() const { return m_nRight; }
  bool IsCombinationList() const { return m_bCombinations; }
  bool IsSelectionVariant() const { return m_bSelection; }
  bool IsChanged() const { return m_bChanged; }
  // The items in list order: their methods (method list) or triples (combination list), and
  // whether each is ticked.
  std::vector<int> GetListedMethods() const;
  std::vector<SSensorTriple> GetListedTriples() const;
  std::vector<bool> GetListedTicks() const;
  CTreeCtrl& GetList();
  CVerticalGuidanceFloatingPage& GetPage() { return m_page; }
  // The display manager's pictures of the method combinations (not owned; it outlives the
  // dialog). Null keeps the set held.
  void SetMethodImageSet(const SensorImageSet* set) {
    if (set) m_pMethodImageSet = set;
  }
  const SensorImageSet* GetMethodImageSet() const { return m_pMethodImageSet; }
  // Runs the diagnostics screen (soft key 6 of the selection variant); tests replace it.
  void SetDiagnosticsRunner(std::function<void()> run) { m_runDiagnostics = std::move(run); }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

 private:
  class CComboSelection;

  void FillMethodTree();
  void FillCombinationList();
  void FitListWidth();
  void UpdateMethodPage();
  void OnSelectionChanged();
  void SetCaption(const std::string& text);
  void SetSoftkey(int index, const std::string& caption, UINT bitmap, unsigned int state);
  HTREEITEM FindCheckedCombination() const;
  // The method and sources a combination item stands for.
  SSensorTriple ItemTriple(HTREEITEM item) const;
  // Whether the held method image set has a picture of each combination in the form the list
  // draws (with or without ticks); the list then shows the set's pictures instead of its own.
  bool CanUseMethodImageSet() const;

  int m_nMethod;
  int m_nLeft;
  int m_nRight;
  bool m_bCombinations = false;
  bool m_bSelection = false;
  bool m_bChanged = false;
  bool m_bDiagnosticsOpen = false;
  int m_nBladeFocus = 0;
  CSensorComboList* m_pCombos;
  SMethodDialogOptions m_options;
  HTREEITEM m_hCurrent = nullptr;
  HTREEITEM m_hMatched = nullptr;
  std::unique_ptr<CConfigListBox> m_pMethodList;
  std::unique_ptr<CSensorImageListBox> m_pComboList;
  std::unique_ptr<CImageList> m_pImages;
  const SensorImageSet* m_pMethodImageSet = nullptr;
  CVerticalGuidanceFloatingPage m_page;
  std::function<void()> m_runDiagnostics;
  CScopedSubscription<CDeviceHandlerConnectionInfo> m_connections;
  CScopedSubscription<CSimpleMessage<ESimpleUIEvent, unsigned int>> m_uiEvents;
};

}  // namespace guidance
