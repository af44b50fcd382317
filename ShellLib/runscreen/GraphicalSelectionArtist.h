#pragma once
// The cursor with which the operator points at something in a graphical view: a small framed box
// at the cursor with cross-hair lines to the view's edges, an optional label beside it, and in
// measuring mode a line from a reference point (the machine) to the cursor with its length in a
// box at the bottom-left corner. The arrow keys move it: a press sets a direction and the cursor
// then speeds up while the key is held, from 5 pixels a second by 20 a second each second up to
// 40 (72 on control box type 3). All calls come from the owning view's thread; times are program
// ticks (SharedLib/time/VirtualTick.h).

#include <cstdint>
#include <string>

#include "ShellLib/runscreen/NonThreadedArtist.h"
#include "host/win/WinTypes.h"

class CGraphicalSelectionArtist : public CNonThreadedForegroundArtist {
 public:
  // The label's side changes only this many pixels past the canvas centre.
  static constexpr int kLabelHysteresis = 28;
  // Slots of the program's font table.
  static constexpr int kLabelFont = 7;
  static constexpr int kDistanceFont = 13;

  CGraphicalSelectionArtist(CCanvasUnion* canvas, TraceCategory* trace, int distanceUnitKind);

  // The cursor may be anywhere in the view.
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  // The integer rectangle covered by the cursor box and 5 pixels around it.
  virtual CIntegerRect GetCursorRect();

  void SetDistanceUnits(int unitKind);
  void SetMeasuring(bool measuring) { m_bMeasuring = measuring; }
  void SetLabelShown(bool shown) { m_bLabelShown = shown; }
  void SetLabel(const std::string& text) { m_strLabel = text; }
  void SetCursorPoint(double x, double y);
  // 1e308 values unset it.
  void SetReferencePoint(double x, double y, double z);

  // Keyboard movement: one unit vector per key press, the opposite one when the key is released.
  void AddVelocity(int dx, int dy);
  void StopMotion();
  // Once per display cycle: moves by the whole pixels due since the last step; true when it moved.
  bool UpdateMotion();
  // A pixel vector on the screen, turned back by the view's rotation, added in world metres.
  void MoveBy(int dx, int dy);

  double GetCursorX() const { return m_dCursorX; }
  double GetCursorY() const { return m_dCursorY; }
  int GetVelocityX() const { return m_nVelocityX; }
  int GetVelocityY() const { return m_nVelocityY; }
  DWORD GetMotionStartTick() const { return m_dwMotionStart; }
  int GetMaximumSpeed() const { return m_nMaximumSpeed; }
  bool IsLabelLeft() const { return m_bLabelLeft; }
  bool IsLabelAbove() const { return m_bLabelAbove; }

 private:
  bool HasReference() const;
  CIntegerPoint CursorPixel() const;
  void DrawLabel(CDC& dc, const CIntegerPoint& p);
  void DrawDistance(CDC& dc);

  bool m_bLabelAbove = true;
  bool m_bLabelLeft = true;
  bool m_bMeasuring = false;
  bool m_bLabelShown = false;
  std::string m_strLabel;
  int m_nVelocityX = 0;
  int m_nVelocityY = 0;
  DWORD m_dwMotionStart = 0;
  DWORD m_dwLastMove = 0;
  int m_nMaximumSpeed;
  double m_dCursorX = 0;
  double m_dCursorY = 0;
  double m_dReferenceX = 1e308;
  double m_dReferenceY = 1e308;
  double m_dReferenceZ = 1e308;
  int m_nDistanceUnitKind = 1;
  std::string m_strDistanceUnitLabel;
  double m_dDistanceUnitFactor = 1.0;
};
