#pragma once
// The level and sloping planes of a 3D-Lite machine: a list of plane memories (Slope 1, Slope 2,
// ...), each a mainfall along the direction of travel and a left and a right cross slope, and
// which one is current. Soft keys 1 and 2 move up and down (down past the last appends a level
// plane), 3 deletes the current plane while two or more are left, 4 turns the focused slope's
// direction, 5 sets the plane direction, 6 sets the focused slope level. An edit that does not
// read as a slope within its limits keeps the operator on it. OK stores the list and the current
// index in one change set and announces configuration change 57, and stores nothing when neither
// changed; Esc stores nothing and asks first when a plane was changed. UI thread only.

#include <memory>
#include <vector>

#include "Kelvor/runscreen/SlopeControls.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"

namespace lite {

class CLevelAndSlopingPlanesDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 5634;
  static constexpr int kList = 5507;
  static constexpr int kNameHeader = 5512, kMainfallHeader = 5510, kLeftHeader = 5509, kRightHeader = 5508;
  static constexpr int kPicture = 5506, kPictureMainfall = 5515, kPictureLeft = 5517, kPictureRight = 5516;
  static constexpr int kMainfallLabel = 5511, kMainfallEdit = 5514, kMainfallUnit = 5513;
  static constexpr int kLeftLabel = 5502, kLeftEdit = 5503, kLeftUnit = 5505;
  static constexpr int kRightLabel = 3544, kRightEdit = 541, kRightUnit = 532;
  static constexpr UINT kUpBitmap = 20549, kDownBitmap = 20550;
  static constexpr UINT kExcavatorPicture = 5612, kBladePicture = 5640, kType24Picture = 5639;

  explicit CLevelAndSlopingPlanesDialog(CWnd* parent = nullptr);
  ~CLevelAndSlopingPlanesDialog() override;

  const std::vector<C3DCoord>& GetMemories() const { return m_memories; }
  unsigned int GetCurrentIndex() const { return m_nCurrent; }
  CMultipleColumnListBox& GetList() { return m_list; }
  // 0 mainfall, 1 left, 2 right.
  CSlope_Edit& GetEdit(int which) { return *m_pEdits[which]; }
  UINT GetPictureBitmap() const { return m_nPicture; }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  struct SValidation {
    bool valid[3] = {true, true, true};
    bool changed[3] = {false, false, false};
    bool AllValid() const { return valid[0] && valid[1] && valid[2]; }
    bool AnyChanged() const { return changed[0] || changed[1] || changed[2]; }
  };
  SValidation ValidateCurrentMemory();
  void FocusInvalid(const SValidation& validation);
  std::vector<std::string> RowTexts(unsigned int index, const C3DCoord& memory) const;
  void ShowHeaders(const C3DCoord& memory);
  void ReplaceCurrentRow(const C3DCoord& memory);
  void ShowCurrentMemory();
  void RefillList();
  void RefreshCurrentRow();
  C3DCoord EditedValues();
  CSlope_Edit* FocusedEdit();
  void SetSoftkey(int index, const std::string& caption, UINT bitmap);
  void SaveMemories();

  std::vector<C3DCoord> m_memories;
  std::vector<C3DCoord> m_initial;
  unsigned int m_nCurrent = 0;
  int m_nGradeUnits;
  int m_nCrossUnits;
  UINT m_nPicture = 0;
  std::unique_ptr<CSlope_Edit> m_pEdits[3];
  CMultipleColumnListBox m_list;
  CIconStatic m_headers[3];
  CBitmapFloatingPage m_picture;
};

// The run screen's long press on the slope memory key of a 3D-Lite machine: the memory editor of
// the guidance method (the planes dialog for method 16; methods 17 to 19 have none).
void OpenLiteMemoryEditor(int method);

}  // namespace lite
