#pragma once
// The owner-drawn display of one laser receiver's strike, subclassed over a dialog static: the
// limit window as a band across the middle half of the control, the strike as a bar at its height
// (an arrow at the top or bottom edge when it lies beyond what the control shows, nothing when
// there is no strike) and a border whose pen the owner sets. Heights are metres; 1e308 means no
// strike. The VJ7x5 variant is the short display of a receiver on the blade, the QJ655 variant
// the tall one of a receiver on a QJ655 mast. They serve the dialogs below the run screen; the
// run screen's own indicators (Kelvor/runscreen/LaserStrikeControl.h, the receiver picture with
// averaged marks) carry the same class names outside this namespace. UI thread only.

#include "host/mfc/Ctrls.h"

namespace toolkit {

class CLaserStrikeControl : public CStatic {
 public:
  static constexpr double kNoStrike = 1e308;

  CLaserStrikeControl() = default;

  // upper above lower; the band is drawn between them.
  void SetLimits(double upper, double lower);
  void ShowPosition(double position);
  void SetBorderPen(int width, COLORREF colour);

  double GetUpper() const { return m_dUpper; }
  double GetLower() const { return m_dLower; }
  double GetPosition() const { return m_dPosition; }
  int GetBorderWidth() const { return m_nBorderWidth; }
  COLORREF GetBorderColour() const { return m_crBorder; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void Draw(HDC dc, const RECT& client);
  // The pixel row of a height, for a control of that client height.
  int RowOf(double height, int clientHeight) const;

 private:
  double m_dUpper = 0.05;
  double m_dLower = -0.05;
  double m_dPosition = kNoStrike;
  int m_nBorderWidth = 1;
  COLORREF m_crBorder = 0;
};

class CVJ7x5LaserStrikeControl : public CLaserStrikeControl {};

// Drawn as the base draws; its template control is the tall one.
class CQJ655LaserStrikeControl : public CLaserStrikeControl {};

}  // namespace toolkit
