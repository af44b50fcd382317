#pragma once
// CLaserArtist: the laser transmitter's position on the plan view as a pulsing beacon, a red disc
// with up to two black rings over an eight-frame cycle. The position comes from the settings while
// the machine works to a laser plane under a 3-D method, or from the plan view while the operator
// places the transmitter. All calls come from the plan view's display thread.

#include <cstdint>
#include <functional>

#include "ShellLib/runscreen/NonThreadedArtist.h"

class CLaserArtist : public CNonThreadedForegroundArtist {
 public:
  // The transmitter's configured position (metres) when the machine uses it for guidance, false
  // otherwise.
  using PositionSource = std::function<bool(double* easting, double* northing)>;

  // A null source reads the settings (ReadConfiguredTransmitter) with the current vertical
  // guidance method.
  CLaserArtist(CCanvasUnion* canvas, TraceCategory* trace, PositionSource source = nullptr);
  ~CLaserArtist() override;

  void OnViewChanged() override;
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void ReadTransmitterPosition();
  // (1e308, 1e308) removes the beacon until the next ReadTransmitterPosition.
  void SetTransmitterPosition(double easting, double northing);

  int GetFrameCounter() const { return m_nFrame; }
  bool Fits() const { return m_bFits; }
  const CIntegerPoint& GetPixel() const { return m_pixel; }

  // The settings' answer: "LaserTransmitterPosition" when the machine is a laser-augmented system,
  // "UsedForGuidance" is on and the vertical guidance method (asked through `method`) is a 3-D one.
  static bool ReadConfiguredTransmitter(const std::function<int()>& method, double* easting, double* northing);

 private:
  PositionSource m_source;
  int m_nFrame = 0;
  double m_dEasting = kNoValue;
  double m_dNorthing = kNoValue;
  CIntegerPoint m_pixel{0, 0};
  bool m_bFits = false;
  bool m_bWarn = true;
};
