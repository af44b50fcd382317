#pragma once
// CGraphicalGuidanceArtist: the lines the operator picked in the plan view for horizontal
// guidance (a horizontal alignment, a 3D line and the line under the selection cursor), drawn in
// colours that show their role, and the offset line built from the guiding one by the horizontal
// offset ("HOffset"). Every line the navigation processor is to guide along goes out as a
// CGuidableLine of its role; an empty line of a role withdraws that role's line.
//
// Lists taken from shared drawings stay in the space their store is in, so every held list keeps
// that space beside it: it is drawn through the offset into the artist's space and published in
// its own. A list's style is the usage mark of its members (drawn in that colour, width 2); style
// 18 removes the mark and hides the list. All calls come from the plan view's display thread.

#include <cstdint>
#include <memory>

#include "SharedLib/numeric/IntegerSpace.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGraphicalEntity;
class CGuidableGraphicalEntityList;

class CGraphicalGuidanceArtist : public CNonThreadedBackgroundArtist {
 public:
  // Roles of the published lines.
  static constexpr int32_t kAlignmentRole = 0;
  static constexpr int32_t k3DLineRole = 1;
  static constexpr int32_t kNamedAlignmentRole = 2;
  static constexpr int32_t kOffsetRole = 3;
  // "ElementID" values: the 3D line guides horizontally; no element id.
  static constexpr int32_t k3DLineElement = 0x7FFFFFFD;
  static constexpr int32_t kNoElement = 0x7FFFFFFE;
  // Styles (palette indices); kHidden removes the colour and hides the list.
  static constexpr int kBlack = 0;
  static constexpr int kBlue = 5;
  static constexpr int kRed = 9;
  static constexpr int kHidden = 18;
  // Source kinds of lists that come from the DXF backdrops and from paged linework.
  static constexpr int kGlobalBackdrop = 0;
  static constexpr int kLocalBackdrop = 1;
  static constexpr int kLocalPages = 6;
  static constexpr int kGlobalPages = 7;

  // A held list: the list, the space its entities are in, where it came from and its last style.
  struct CHeldLine {
    std::unique_ptr<CGuidableGraphicalEntityList> m_pList;
    CIntegerSpace m_space;
    int m_nSourceKind = 0;
    int m_nStyle = kRed;
    explicit operator bool() const { return m_pList != nullptr; }
    bool IsVisible() const { return m_nStyle != kHidden; }
  };

  CGraphicalGuidanceArtist(CCanvasUnion* canvas, TraceCategory* trace);
  ~CGraphicalGuidanceArtist() override;

  // The offset line's bounds in the artist's space, empty without one.
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void UpdateStyles();
  // 0 no selection in progress, 1 selecting a horizontal alignment, 2 selecting a 3D line.
  void SetGuidanceMode(int mode);
  // The line under the selection cursor, not owned; null when there is none.
  void SetCandidate(const CGuidableGraphicalEntityList* list, const CIntegerSpace& space = CIntegerSpace());
  void Use3DLineForHorizontal();
  void Stop3DLineForHorizontal();
  void HideAlignmentWhileSelecting();
  void Hide3DLineWhileSelecting();
  void SetShowOffsetLine(bool show);
  // Each list comes with the space its entities are in; its source kind is its set kind. A named
  // alignment (its source kind is that of local paged linework, so the caller says so) is
  // published with its attributes: its elements carry their stations, elevations and cross slopes.
  void SetHorizontalAlignment(std::unique_ptr<CGuidableGraphicalEntityList> list, const CIntegerSpace& space,
                              bool namedAlignment = false);
  void ElementChanged(int32_t id);
  void Set3DLine(std::unique_ptr<CGuidableGraphicalEntityList> list, const CIntegerSpace& space);
  void Replace3DLine(std::unique_ptr<CGuidableGraphicalEntityList> list, const CIntegerSpace& space);
  void RepublishLines();
  void Republish3DLine();
  void UnselectHorizontalGuidance();
  void DropBackdropLists();
  // Paging scheme 1 (local) or 2 (global) has been replaced.
  void DropPagedLists(int scheme);
  bool IsIn3DLine(const CGraphicalEntity* entity) const;
  void ClearAll();
  // Draws the shown lists into the canvas at once.
  void RedrawNow(const CIntegerRect& rect);

  const CHeldLine& GetAlignment() const { return m_alignment; }
  const CHeldLine& Get3DLine() const { return m_3DLine; }
  const CHeldLine& GetOffsetLine() const { return m_offset; }
  bool Is3DLineGuidingHorizontally() const { return m_b3DLineGuidesHorizontally; }
  bool IsSelectionLocked() const { return m_bSelectionLocked; }

 private:
  void PublishOffsetLine();
  void Publish3DLine(bool resetElement, bool resetVertical);
  void Publish(const CHeldLine& line, int32_t role, bool attributes) const;
  // Takes the offset line away and, when there was one, withdraws it from guidance.
  void DeleteOffsetLine();
  void ApplyStyle(CHeldLine& line, int style);
  void DrawLine(const CHeldLine& line, CDC& dc);
  void DrawList(const CGuidableGraphicalEntityList& list, const CIntegerSpace& space, CDC& dc);

  CHeldLine m_alignment;
  CHeldLine m_3DLine;
  CHeldLine m_offset;  // its source kind is that of the line it was built from
  const CGuidableGraphicalEntityList* m_pCandidate = nullptr;
  CIntegerSpace m_candidateSpace;
  bool m_bShowOffsetLine = true;
  bool m_bShowAlignment = true;
  bool m_bShow3DLine = true;
  bool m_b3DLineGuidesHorizontally = false;
  bool m_bAlignmentConfirmed = false;
  bool m_bSelectionLocked = false;
  int m_nSelectionMode = 0;
};
