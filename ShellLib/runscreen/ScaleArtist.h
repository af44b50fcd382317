#pragma once
// The scale bar of the graphical views. CScaleCalculator reads the display unit of its unit
// setting (display units per metre, suffix, decimals) and, for a view's scale, picks the label
// interval: the first interval of the 1-2-5 series (0.001 to 100000 display units) whose bar is
// more than 80 pixels long. CScaleArtistBase draws that bar in the bottom-left corner of its
// canvas: a black line with end ticks and the interval with its unit above it.
//
// Threads: the unit is read when the calculator is made and when its view asks it to reload;
// the artist draws on its window's drawing thread.

#include <functional>
#include <string>

#include "SharedLib/units/Utilities.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CScaleCalculator {
 public:
  static constexpr double kMinimumPixels = 80;

  // `unitKind` gives the unit setting's value (a distance unit kind of MakeDistanceUnitsDescriptor).
  explicit CScaleCalculator(std::function<int()> unitKind);
  virtual ~CScaleCalculator() = default;

  void ReloadUnits();
  // The interval in display units at the scale (metres per pixel), or 0 when no interval of the
  // series is long enough (or the scale is no number).
  double ChooseInterval(double metresPerPixel) const;
  // "<interval> <suffix>" with the unit's decimals, trailing zeros dropped.
  std::string FormatInterval(double interval) const;
  const CDistanceUnitsDescriptor& GetUnits() const { return m_units; }

 private:
  const std::function<int()> m_unitKind;
  CDistanceUnitsDescriptor m_units;
};

class CScaleArtistBase : public CNonThreadedForegroundArtist, public CScaleCalculator {
 public:
  static constexpr int kMargin = 10;
  static constexpr int kTickPixels = 4;

  CScaleArtistBase(CCanvasUnion* canvas, TraceCategory* trace, std::function<int()> unitKind);

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  // The bar's length in pixels at the view's scale, 0 when there is none to draw.
  int GetBarPixels() const;
};
