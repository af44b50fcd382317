#pragma once
// The excavator's memories dialogs: depth memories, slope memories and dual slope memories (a
// grade and a cross slope). Each edits its stored list and chooses the current memory: soft keys
// 1 and 2 move up and down (down past the last memory appends a zero one), 3 deletes the current
// memory while two or more are left, 4 and 5 step it by the memory increment, 6 sets it to zero
// (dual slope: the focused slope to level). A slope is stepped on its grade ratio, or by the
// arctangent of the increment when grades are shown in degrees; the dual slope steps only the
// edit with the focus. OK stores the list and the current index in one change set; Esc stores
// nothing and asks first when a memory was changed. While open the dialog steps its own list on
// the run screen's step events, which the run screen then leaves alone. UI thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/runscreen/SlopeControls.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace guidance {

// One memory: a depth (metres) or a grade angle (radians); the dual slope's cross-slope angle second.
using SMemoryValue = std::pair<double, double>;

// What the memory lists share: a slope angle as the edit's formatter shows it (a magnitude) with
// the sign of a falling slope in front and the unit symbol after it; and one soft key of a memory
// dialog set to a caption and a bitmap (0 for none).
std::string FormatSignedSlope(const CSlope_Edit& edit, double angle, const std::string& symbol);
void SetMemoryDialogSoftkey(CSoftkeyButtonArray* keys, int index, const std::string& caption, UINT bitmap);

class C2DHexMemoriesDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  enum class EKind { eDepth, eSlope, eDualSlope };

  static constexpr int kList = 598;
  static constexpr int kDualList = 5465;
  static constexpr int kValueEdit = 539;
  static constexpr int kValueUnit = 313;
  static constexpr int kGradeEdit = 5459;
  static constexpr int kGradeUnit = 168;
  static constexpr int kCrossEdit = 540;
  static constexpr int kCrossUnit = 531;
  static constexpr int kSlopePicture = 20555;
  static constexpr int kDualPicture = 5463;
  static constexpr UINT kDualBitmap = 5291;
  static constexpr int kGradeGlyph = 5294;
  static constexpr int kCrossGlyph = 5295;
  static constexpr UINT kPositiveBitmap = 4145;
  static constexpr UINT kLevelBitmap = 4146;
  static constexpr UINT kNegativeBitmap = 4147;
  static constexpr UINT kUpBitmap = 20549;
  static constexpr UINT kDownBitmap = 20550;
  static constexpr double kDepthLimit = 33000;  // metres, either way
  static constexpr unsigned int kDepthStepEvent = 153;
  static constexpr unsigned int kSlopeStepEvent = 154;
  static constexpr unsigned int kDepthDialogEvent = 155;
  static constexpr unsigned int kSlopeDialogEvent = 156;

  C2DHexMemoriesDialog(EKind kind, UINT templateId, CWnd* parent);
  ~C2DHexMemoriesDialog() override;

  const std::vector<SMemoryValue>& GetMemories() const { return m_memories; }
  unsigned int GetCurrentIndex() const { return m_nCurrent; }
  CQM_Edit& GetValueEdit();
  CSlope_Edit* GetGradeEdit() { return m_pGrade.get(); }
  CSlope_Edit* GetCrossEdit() { return m_pCross.get(); }
  CListBox& GetList();

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

 private:
  // The edit read into the current memory; false (with the message unless silent) when invalid.
  bool ReadEdits(bool silent);
  bool ReadDepth(bool silent);
  bool ReadSlope(CSlope_Edit& edit, double* angle, bool silent);
  static void StoreIfChanged(double* memory, double value);
  void Step(double increment);
  void Rebuild();
  void ShowCurrent();
  void SetSoftkey(int index, const std::string& caption, UINT bitmap);
  void LabelStepKeys();
  CSlope_Edit* FocusedSlope();
  void Save();

  EKind m_eKind;
  std::vector<SMemoryValue> m_memories;
  std::vector<SMemoryValue> m_loaded;
  unsigned int m_nCurrent = 0;
  int m_nStoredIndex = 0;
  double m_dIncrement = 0;
  int m_nGradeUnits = 1;
  CQM_Edit m_depth;
  CTwoColumnListBox m_list;
  CMultipleColumnListBox m_dualList;
  std::unique_ptr<CSlope_Edit> m_pGrade;
  std::unique_ptr<CSlope_Edit> m_pCross;
  CBitmapFloatingPage m_picture;
  CIconStatic m_gradeGlyph;
  CIconStatic m_crossGlyph;
  CDialogDistanceValueScalerFormatter m_formatter;
  CScopedSubscription<CSimpleMessage<ESimpleUIEvent, unsigned int>> m_uiEvents;
};

class C2DHexDepthMemoriesDialog : public C2DHexMemoriesDialog {
 public:
  static constexpr UINT kDialogId = 4135;
  explicit C2DHexDepthMemoriesDialog(CWnd* parent) : C2DHexMemoriesDialog(EKind::eDepth, kDialogId, parent) {}
};

class C2DHexSlopeMemoriesDialog : public C2DHexMemoriesDialog {
 public:
  static constexpr UINT kDialogId = 4136;
  explicit C2DHexSlopeMemoriesDialog(CWnd* parent) : C2DHexMemoriesDialog(EKind::eSlope, kDialogId, parent) {}
};

class C2DHexDualSlopeMemoriesDialog : public C2DHexMemoriesDialog {
 public:
  static constexpr UINT kDialogId = 5322;
  explicit C2DHexDualSlopeMemoriesDialog(CWnd* parent) : C2DHexMemoriesDialog(EKind::eDualSlope, kDialogId, parent) {}
};

}  // namespace guidance
