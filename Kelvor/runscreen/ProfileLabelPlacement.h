#pragma once
// Places the "(x, y)" coordinate labels of a profile's vertices so that they keep off the
// profile's own segments and off texts already drawn. A label moves in 5-pixel steps away from
// its vertex, from the segments that meet there and from the first placed text it overlaps;
// every placed label joins the occupied rectangles. Screen pixels, x right, y down, unless a
// vector is said to be in metres.
//
// Direction codes are 4-bit sets: 1 right, 2 down, 4 left, 8 up; opposite bits cancel, so 7 is
// down, 11 right, 13 up, 14 left, and 0, 5, 10 and 15 do not move.

#include <string>
#include <vector>

#include "host/user/WinUser.h"  // before Rect.h, which takes an LPARAM
// clang-format off
#include "host/mfc/Rect.h"
// clang-format on

namespace profile_labels {

struct SVertex {
  CPoint m_ptPixel;
  double m_dIncomingX = 0.0;  // the segment that ends here, metres, y up; 0 for vertex 0
  double m_dIncomingY = 0.0;
  bool m_bActive = false;
};

constexpr int kStepPixels = 5;
constexpr int kMaxPasses = 15;

void MoveByCode(CRect* rect, int code, int step);
// The way out of the first occupied rectangle that rect overlaps; 0 when it overlaps none.
int OverlapDirection(const CRect& rect, const std::vector<CRect>& occupied);
bool SegmentsCross(const CPoint& p1, const CPoint& p2, const CPoint& q1, const CPoint& q2);
// The way out of the segment p1-p2 for rect grown by 3 pixels; 0 when they do not meet.
int SegmentConflict(const CRect& rect, const CPoint& p1, const CPoint& p2);
int Combine(int move, int overlap);
// Lengthens the chord q1-q2 along its slope, both ends alike, until it spans rect; an axis the
// chord does not span is left as it is.
void ExtendChord(const CRect& rect, CPoint* q1, CPoint* q2);
// Both return the passes run (0 to 15) and leave rect at its last position.
int PlaceAtEnd(CRect* rect, const CPoint& a, const CPoint& b, int sign, const std::vector<CRect>& occupied);
int PlaceAtCorner(CRect* rect, const std::vector<SVertex>& vertices, size_t index, const std::vector<CRect>& occupied);

// Moves the label of vertex index (given centred on the vertex), appends it to occupied and
// returns the steps used; the last vertex always reports 0.
int PlaceLabel(CRect* rect, const std::vector<SVertex>& vertices, size_t index, std::vector<CRect>* occupied);

// Every step-th label is a candidate: 1 for up to 5 labels, else the whole square root.
int LabelStride(size_t labelCount);
// A candidate that needed 7 steps or more sits far from its vertex and is left out; vertex 0
// and the active vertex are always drawn.
bool IsLabelDrawn(size_t counter, int stride, int stepsUsed, bool isVertexZero, bool isActive);

// A placed label: its text, where it went and the vertex (index into the vertex records) it names.
struct SLabel {
  std::string m_strText;
  CRect m_rect;
  int m_nStepsUsed = 0;
  size_t m_nVertex = 0;
};

// Font of the vertex labels (and the scale bar texts) in the shared font table.
constexpr int kLabelFontSlot = 16;

// Draws the thinned-out selection of the labels (IsLabelDrawn), each centred in its rectangle and
// not clipped, in the label font; the DC's font is put back.
void DrawLabels(HDC dc, const std::vector<SLabel>& labels, const std::vector<SVertex>& vertices);

}  // namespace profile_labels
