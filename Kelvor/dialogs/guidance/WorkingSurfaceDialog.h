#pragma once
// "Working Surface": what the vertical offset of 3D guidance is applied to (the design surface, a
// reference surface of the design's list, a layered, perpendicular or vertical lift). The vertical
// offset dialog opens it with its kind and reference surface index and stores them itself when
// this dialog ends with OK; this dialog writes no settings. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"

class CReferenceSurfaceList;

namespace guidance {

// The spaces that line up the decimal points of the offsets in the list: two per character that
// the point stands before the fifth, one more for a leading minus; none when not positive.
std::string AlignDecimalPoint(const std::string& text);

class CVerticalOffsetFromDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1021;
  static constexpr int kList = 20547;
  static constexpr int kListHeading = 690;
  static constexpr int kDescription = 377;
  static constexpr int kPicture = 687;
  static constexpr int kHint = 820;

  // The caller's working-surface kind (EWorkingSurface) and reference surface index, both
  // written on OK only.
  CVerticalOffsetFromDialog(CWnd* parent, int& kind, BYTE& referenceSurface);
  ~CVerticalOffsetFromDialog() override;

  int GetKind() const { return m_nKind; }
  UINT GetPictureId() const { return m_nPicture; }
  UINT GetDescriptionId() const { return m_nDescription; }
  CTwoColumnListBox& GetList() { return m_list; }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;

 private:
  void SelectKind(int kind);
  void SetPicture(UINT id);

  int& m_rKind;
  BYTE& m_rReferenceSurface;
  int m_nKind;
  bool m_bLayeredLiftAllowed = false;
  bool m_bReferenceSurfaces = false;
  unsigned int m_nLiftStyle = 0;
  std::shared_ptr<const CReferenceSurfaceList> m_pSurfaces;
  std::vector<int> m_listed;  // the list's rows: their indexes in the whole reference surface list
  UINT m_nPicture = 0;
  UINT m_nDescription = 0;
  CTwoColumnListBox m_list;
  CBitmapFloatingPage m_picture;
};

}  // namespace guidance
