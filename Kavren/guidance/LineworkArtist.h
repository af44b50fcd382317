#pragma once
// CLineworkArtist: the paving plan view's layer of design linework and the operator's choice of
// guidance line. It draws the background linework of the card's root folder and the loaded
// design's linework, holds the line chosen at a point or by alignment number, builds its offset
// copy from the design offsets and publishes the guidable lines (kind 0 the main line, kind 3 the
// offset line) that the paving navigation processor guides to, with the start point of the line.
//
// The linework collections are shared, read-only payloads of the design loader, read by the other
// views at the same time: the artist never moves them. Each stays in the integer space it arrived
// in and is drawn and searched through the offset into the artist's space (ForeignSpace.h); the
// lines found in it keep that space, and the guidable lines are built in it. A collection that
// does not fit the artist's space is neither drawn nor searched until a space comes that holds it.
//
// All calls come from the plan view's display thread.

#include <cstdint>
#include <memory>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "ShellLib/runscreen/ForeignSpace.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGraphicalEntityStoreMessage;
class CGuidableGraphicalEntityList;
class CRequest;

namespace kavren {

class CLineworkArtist : public CNonThreadedBackgroundArtist {
 public:
  static constexpr int32_t kMainLineKind = 0;
  static constexpr int32_t kOffsetLineKind = 3;
  // Draw styles of the selected line: normal, and highlighted.
  static constexpr int32_t kNormalStyle = 0;
  static constexpr int32_t kHighlightStyle = 9;
  // The user-interface events the artist answers: publish the selection (28, 33) and the start
  // point (138).
  static constexpr unsigned kPublishSelectionEvent = 28;
  static constexpr unsigned kConfirmSelectionEvent = 33;
  static constexpr unsigned kPublishStartPointEvent = 138;
  // Configuration changes that rebuild the published lines: the horizontal and vertical offsets.
  static constexpr unsigned kHorizontalOffsetChange = 2;
  static constexpr unsigned kVerticalOffsetChange = 18;
  // The request whether any linework is loaded, and its two answers.
  static constexpr long kLineworkQuery = 67;
  static constexpr long kLineworkLoaded = 45;
  static constexpr long kNoLinework = 46;

  CLineworkArtist(CCanvasUnion* canvas, TraceCategory* trace);
  ~CLineworkArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  // While on (a dialog picks a line) the selected line is highlighted and the offset line hidden.
  void SetSelectionStyle(bool on);
  bool GetSelectionStyle() const { return m_bSelectionStyle; }
  // The union of the selected and the offset line's extents in the artist's space; empty when
  // neither exists.
  CIntegerRect GetSelectedExtent() const;
  // Selects the line nearest the world point (outside the integer space: the centre of the
  // design linework). With `restrict` set only the named alignments are searched.
  void SelectLineAtPoint(double x, double y, bool restrict);
  // Selects the named alignment with that number; nothing is published until event 28 or 33.
  void SelectNamedAlignment(int32_t alignment);
  // Drops the selection and publishes empty lines.
  void ClearSelection();
  // Publishes the lines of the current selection (empty ones without a selection).
  void BuildAndPublish();

  void HandleEntityStore(const std::shared_ptr<const CGraphicalEntityStoreMessage>& payload);
  void HandleUIEvent(unsigned event);
  void HandleConfigurationChange(unsigned change);
  void HandleRequest(const std::shared_ptr<const CRequest>& request);

  const CGuidableGraphicalEntityList* GetSelectedLine() const { return m_selected.m_pList.get(); }
  const CGuidableGraphicalEntityList* GetOffsetLine() const { return m_offset.m_pList.get(); }
  const C3DCoord& GetStartPoint() const { return m_startPoint; }
  bool HasSelectionPoint() const { return m_dSelectionX != 1e308 && m_dSelectionY != 1e308; }
  bool HasLinework() const;

 private:
  // A shared collection and where it sits in the artist's space.
  struct CHeldLinework {
    std::shared_ptr<const CGraphicalEntityStoreMessage> m_pMessage;
    CForeignSpace m_placed;
  };
  // A line of the artist's own, in the space of the collection it came from.
  struct CHeldLine {
    std::unique_ptr<CGuidableGraphicalEntityList> m_pList;
    CIntegerSpace m_space;
  };

  void Place(CHeldLinework& linework);
  void Take(CHeldLinework& linework, const std::shared_ptr<const CGraphicalEntityStoreMessage>& payload);
  // The nearest line of one collection to a point of the artist's space.
  double FindNearest(const CHeldLinework& linework, const CIntegerPoint& point, bool restrict, CHeldLine& found) const;
  void DrawLinework(const CHeldLinework& linework, CDC& dc);
  void DrawLine(const CHeldLine& line, CDC& dc);
  CIntegerRect ToArtist(const CHeldLine& line) const;
  void SetStyle(const CHeldLine& line, int32_t style);
  void PublishLine(const CHeldLine& line, int32_t kind);
  void MarkForRedraw();

  CHeldLinework m_design;
  CHeldLinework m_second;
  CHeldLine m_selected;
  CHeldLine m_offset;
  double m_dSelectionX = 1e308;
  double m_dSelectionY = 1e308;
  // Unknown until a line is published: a start of (0, 0, 0) would send the grid origin.
  C3DCoord m_startPoint{1e308, 1e308, 1e308};
  bool m_bSelectionStyle = false;
};

}  // namespace kavren
