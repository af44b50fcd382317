/*
 * Places vertex labels by pushing each rectangle in steps away from the segments at its vertex and
 * from rectangles already taken, up to a limit of passes. Conflicts and moves share one code: bits
 * 1, 2, 4 and 8 mean that the left, top, right or bottom side is hit, and MoveByCode pushes the
 * other way. PlaceLabel adds each result to the occupied list, so earlier labels constrain later
 * ones. Its count of passes later helps DrawLabels decide which labels to leave out.
 */
#include "Kelvor/runscreen/ProfileLabelPlacement.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/bitmap/Fonts.h"
#include "host/gdi/Gdi.h"

namespace profile_labels {

namespace {

// -1, 0 or +1: the side of the line a-b on which p lies; 0 on the line.
int SideOf(const CPoint& a, const CPoint& b, const CPoint& p) {
  // The differences are widened before they are multiplied, so the products do not overflow an
  // int.
  const long long cross =
      static_cast<long long>(b.x - a.x) * (p.y - a.y) - static_cast<long long>(b.y - a.y) * (p.x - a.x);
  return (cross > 0) - (cross < 0);
}

bool Inside(const CRect& rect, const CPoint& p) {
  return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

// A part of |b| below which a component of the bend vector w is rounding, not a side.
constexpr double kStraightRunTolerance = 1e-9;

// Here y counts upward, so a positive y gives an upward move. The result is never 0: (0, 0) gives
// 6, left and down.
int CodeFromSigns(double x, double y) {
  if (x > 0) return y > 0 ? 9 : 3;
  return y > 0 ? 12 : 6;
}

}  // namespace

// Three bits move away from the middle one: 7 (left, top, right) moves down. The codes 5, 10 and
// 15 name opposite sides that cancel out, and move nothing.
void MoveByCode(CRect* rect, int code, int step) {
  switch (code) {
    case 1:
    case 11: rect->OffsetRect(step, 0); break;
    case 2:
    case 7: rect->OffsetRect(0, step); break;
    case 4:
    case 14: rect->OffsetRect(-step, 0); break;
    case 8:
    case 13: rect->OffsetRect(0, -step); break;
    case 3: rect->OffsetRect(step, step); break;
    case 6: rect->OffsetRect(-step, step); break;
    case 9: rect->OffsetRect(step, -step); break;
    case 12: rect->OffsetRect(-step, -step); break;
    default: break;
  }
}

// Answers for the first overlapping rectangle in the list only; rectangles that merely touch do
// not overlap. The result is 0 or one of the diagonals 3, 6, 9 and 12.
int OverlapDirection(const CRect& rect, const std::vector<CRect>& occupied) {
  for (const CRect& other : occupied) {
    const int left = std::max(rect.left, other.left);
    const int top = std::max(rect.top, other.top);
    const int right = std::min(rect.right, other.right);
    const int bottom = std::min(rect.bottom, other.bottom);
    if (left >= right || top >= bottom) continue;
    const int cx = (left + right) / 2;
    const int cy = (top + bottom) / 2;
    const int t = rect.Width() / 3;
    const int u = rect.Height() / 3;
    // Column and row tell which third of the label holds the centre of the overlap. For a label 30
    // x 12 at (0, 0) and a centre of (4, 6), column 0 and row 1 give zone 3 and code 1; the middle
    // row then adds 8, so 9: right and up.
    const int column = (rect.left + t < cx) + (rect.left + 2 * t < cx);
    const int row = (rect.top + u < cy) + (rect.top + 2 * u < cy);
    const int zone = column + 3 * row;
    static constexpr int kCodeByZone[9] = {3, 2, 6, 1, 0, 4, 9, 8, 12};
    int code = kCodeByZone[zone];
    if (column == 1) code ^= cx >= rect.left + rect.Width() / 2 ? 4 : 1;
    if (row == 1) code ^= cy >= rect.top + rect.Height() / 2 ? 8 : 2;
    return code;
  }
  return 0;
}

// A point on the other line has side 0, which differs from both 1 and -1, so touching counts as
// crossing. Segments on one common line do not cross.
bool SegmentsCross(const CPoint& p1, const CPoint& p2, const CPoint& q1, const CPoint& q2) {
  return SideOf(q1, q2, p1) != SideOf(q1, q2, p2) && SideOf(p1, p2, q1) != SideOf(p1, p2, q2);
}

int SegmentConflict(const CRect& given, const CPoint& p1, const CPoint& p2) {
  CRect rect = given;
  // The growth keeps a gap of 3 pixels between label and segment.
  rect.InflateRect(3, 3);
  const CPoint topLeft(rect.left, rect.top), topRight(rect.right, rect.top);
  const CPoint bottomLeft(rect.left, rect.bottom), bottomRight(rect.right, rect.bottom);
  int code = 0;
  if (SegmentsCross(p1, p2, topLeft, topRight)) code = 2;
  if (SegmentsCross(p1, p2, topRight, bottomRight)) code ^= 4;
  if (SegmentsCross(p1, p2, bottomLeft, bottomRight)) code ^= 8;
  if (SegmentsCross(p1, p2, topLeft, bottomLeft)) code ^= 1;
  // A segment that passes right through hits two opposite sides, which gives no direction. The
  // segment's midpoint decides: at or above the label's middle, the label goes down (7), else up
  // (13).
  if (code == 5) return (p1.y + p2.y) / 2 <= (rect.top + rect.bottom) / 2 ? 7 : 13;
  if (code == 10) return (p1.x + p2.x) / 2 <= (rect.left + rect.right) / 2 ? 11 : 14;
  if (code != 0) return code;
  const bool in1 = Inside(rect, p1);
  const bool in2 = Inside(rect, p2);
  if (!in1 && !in2) return 0;
  // Both ends are the same point when a profile has a single vertex, as PlaceLabel then passes it
  // twice.
  if (in1 && in2 && p1.x == p2.x && p1.y == p2.y) return 8;
  const CPoint q = in1 && in2 ? CPoint((p1.x + p2.x) / 2, (p1.y + p2.y) / 2) : (in1 ? p1 : p2);
  const int midX = (rect.left + rect.right) / 2;
  const int midY = (rect.top + rect.bottom) / 2;
  if (midY < q.y) {
    code = 8;
  } else if (midY > q.y) {
    code = 2;
  } else if (p1.y != p2.y) {
    code = p1.y < p2.y ? 2 : 8;
  }
  if (midX < q.x) {
    code ^= 4;
  } else if (midX > q.x) {
    code ^= 1;
  } else if (p1.x != p2.x) {
    code ^= p1.x < p2.x ? 1 : 4;
  }
  return code;
}

// Lengthens the chord q1-q2 along its slope until it spans rect. A chord that does not span an
// axis at all has no slope to follow along it and stays as it is in that direction.
void ExtendChord(const CRect& rect, CPoint* q1, CPoint* q2) {
  const int spanX = q2->x - q1->x;
  if (rect.Width() > std::abs(spanX) && spanX != 0) {
    // Half of the missing width plus 6 pixels goes on each end: a span of 10 in a width of 40
    // gives e = 21 and a new span of 52. A negative span comes out positive, also 12 wider than
    // the label.
    const int e = (rect.Width() - spanX + 12) / 2;
    const int f = static_cast<int>(static_cast<double>(q2->y - q1->y) / spanX * e);
    q2->Offset(e, f);
    q1->Offset(-e, -f);
  }
  const int spanY = q2->y - q1->y;
  if (rect.Height() > std::abs(spanY) && spanY != 0) {
    const int e = (rect.Height() - spanY + 12) / 2;
    const int f = static_cast<int>(static_cast<double>(q2->x - q1->x) / spanY * e);
    q2->Offset(f, e);
    q1->Offset(-f, -e);
  }
}

// In the listed pairs the two vertical moves oppose each other and would undo one another. The row
// keeps the vertical part of the move and the horizontal part of the overlap: 6 (left, down) with
// 9 (right, up) gives 3 (right, down).
int Combine(int move, int overlap) {
  struct Row {
    int m_nMove, m_nOverlap, m_nResult;
  };
  static constexpr Row kRows[] = {
      {6, 9, 3}, {3, 12, 6}, {9, 6, 12}, {12, 3, 9}, {2, 9, 3}, {2, 12, 6}, {8, 3, 9}, {8, 6, 12},
  };
  for (const Row& row : kRows) {
    if (row.m_nMove == move && row.m_nOverlap == overlap) return row.m_nResult;
  }
  return overlap != 0 ? overlap : move;
}

// The sign +1 starts the label beyond b, -1 beyond a, in both cases onward along the segment.
int PlaceAtEnd(CRect* rect, const CPoint& a, const CPoint& b, int sign, const std::vector<CRect>& occupied) {
  const int dx = (b.x - a.x) * sign;
  const int dy = (a.y - b.y) * sign;  // positive when b is higher on screen
  int code = CodeFromSigns(dx, dy);
  int passes = 0;
  while (code != 0 && passes < kMaxPasses) {
    MoveByCode(rect, code, kStepPixels);
    MoveByCode(rect, OverlapDirection(*rect, occupied), kStepPixels);
    code = SegmentConflict(*rect, a, b);
    ++passes;
  }
  return passes;
}

int PlaceAtCorner(CRect* rect, const std::vector<SVertex>& vertices, size_t index, const std::vector<CRect>& occupied) {
  // The last vertex has no outgoing segment. Its answer is 0 passes, so the pass limit in
  // IsLabelDrawn does not drop it. The index must be at least 1.
  if (index + 1 >= vertices.size()) {
    PlaceAtEnd(rect, vertices[index - 1].m_ptPixel, vertices[index].m_ptPixel, +1, occupied);
    return 0;
  }
  const SVertex& v = vertices[index];
  const CPoint& p = vertices[index - 1].m_ptPixel;
  const CPoint& n = vertices[index + 1].m_ptPixel;
  const double ax = v.m_dIncomingX, ay = v.m_dIncomingY;
  const double bx = vertices[index + 1].m_dIncomingX, by = vertices[index + 1].m_dIncomingY;
  // w points to the outside of the bend. A segment that doubles back has no bend direction
  // (a + b is 0): it is placed as a straight run. On a straight run w is 0 but for rounding (some
  // 1e-16 of |b| on a run that is not along an axis), and rounding gives no side: a component
  // within that of 0 is 0.
  double wx = 0.0, wy = 0.0;
  const double sum = std::hypot(ax + bx, ay + by);
  if (sum > 0.0) {
    const double lengthB = std::hypot(bx, by);
    // For a peak with a = (1, 1) and b = (1, -1), the sum is (2, 0) and w is (0.41, 1), so the
    // label starts right and up, above the peak.
    wx = lengthB * (ax + bx) / sum - bx;
    wy = lengthB * (ay + by) / sum - by;
    const double rounding = kStraightRunTolerance * lengthB;
    if (std::fabs(wx) <= rounding) wx = 0.0;
    if (std::fabs(wy) <= rounding) wy = 0.0;
  }
  int code = CodeFromSigns(wx, wy);
  // Nonzero so that the loop goes on until a pass has neither a conflict nor an overlap move.
  int q = 2;
  int passes = 0;
  while ((code != 0 || q != 0) && passes < kMaxPasses) {
    MoveByCode(rect, code, kStepPixels);
    q = Combine(code, OverlapDirection(*rect, occupied));
    MoveByCode(rect, q, kStepPixels);
    code = SegmentConflict(*rect, p, v.m_ptPixel) | SegmentConflict(*rect, v.m_ptPixel, n);
    // The two segments together hit opposite sides, a code without a move. A chord cutting the
    // corner from a third before the vertex to a third after it stands in for both and gives one
    // direction.
    if (code == 5 || code == 10) {
      CPoint q1(p.x + (v.m_ptPixel.x - p.x) * 2 / 3, p.y + (v.m_ptPixel.y - p.y) * 2 / 3);
      CPoint q2(v.m_ptPixel.x + (n.x - v.m_ptPixel.x) / 3, v.m_ptPixel.y + (n.y - v.m_ptPixel.y) / 3);
      ExtendChord(*rect, &q1, &q2);
      code = SegmentConflict(*rect, q1, q2);
    }
    ++passes;
  }
  return passes;
}

int PlaceLabel(CRect* rect, const std::vector<SVertex>& vertices, size_t index, std::vector<CRect>* occupied) {
  int steps = 0;
  if (index == 0) {
    const CPoint& a = vertices[0].m_ptPixel;
    const CPoint& b = vertices.size() > 1 ? vertices[1].m_ptPixel : a;
    steps = PlaceAtEnd(rect, a, b, -1, *occupied);
  } else {
    steps = PlaceAtCorner(rect, vertices, index, *occupied);
  }
  occupied->push_back(*rect);
  return steps;
}

int LabelStride(size_t labelCount) {
  // The root is rounded down: 6 labels give 2 and 9 give 3. It is never 0, which the remainder in
  // IsLabelDrawn needs.
  return labelCount <= 5 ? 1 : static_cast<int>(std::sqrt(static_cast<double>(labelCount)));
}

bool IsLabelDrawn(size_t counter, int stride, int stepsUsed, bool isVertexZero, bool isActive) {
  // Vertex 0 and the active vertex are drawn however crowded the label is; others need their turn
  // in the stride and fewer than 7 passes.
  return (counter % static_cast<size_t>(stride) == 0 && stepsUsed < 7) || isActive || isVertexZero;
}

void DrawLabels(HDC dc, const std::vector<SLabel>& labels, const std::vector<SVertex>& vertices) {
  HGDIOBJ previous = ::SelectObject(dc, GetFontSlot(kLabelFontSlot));
  const int stride = LabelStride(labels.size());
  for (size_t counter = 0; counter < labels.size(); ++counter) {
    const SLabel& label = labels[counter];
    const bool active = label.m_nVertex < vertices.size() && vertices[label.m_nVertex].m_bActive;
    if (!IsLabelDrawn(counter, stride, label.m_nStepsUsed, label.m_nVertex == 0, active)) continue;
    // A copy, because DrawText takes a rectangle it may change and the labels are const.
    RECT area = label.m_rect;
    ::DrawText(dc, label.m_strText.c_str(), -1, &area, DT_CENTER | DT_NOCLIP);
  }
  if (previous) ::SelectObject(dc, previous);
}

}  // namespace profile_labels
