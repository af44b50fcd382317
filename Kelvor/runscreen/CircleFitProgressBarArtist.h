#pragma once
// The progress bar of the circle fit that a single-GNSS 3D excavator runs to measure its centre
// of rotation: a small framed bar in the bottom-right corner of a view, filled from the left as
// the fit goes on, from red towards yellow-green. Nothing shows before the fit starts (0) or once
// it is done (1). A foreground artist fixed to the screen; its window hands it the progress on
// the window's own thread.

#include "ShellLib/runscreen/NonThreadedArtist.h"

// Hue in degrees, saturation and value 0 to 255, into red, green and blue 0 to 255 (six sectors;
// a sector past the sixth counts as the sixth; each channel truncated).
void HsvToRgb(double hue, int saturation, int value, int* red, int* green, int* blue);

class CCircleFitProgressBarArtist : public CNonThreadedForegroundArtist {
 public:
  using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;

  // A fraction of 0 to 1.
  void SetProgress(double fraction) { m_dFraction = fraction; }
  double GetProgress() const { return m_dFraction; }

  // The whole view: the bar stays in its corner wherever the view looks.
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

 private:
  double m_dFraction = 0;
};
