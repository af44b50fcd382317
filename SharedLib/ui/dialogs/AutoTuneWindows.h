#pragma once
// The valve tune's target windows and recorded strike ranges. Each page of the tune waits until
// the laser strike sits in a window (centre and width in metres; the band is open at both ends)
// and records where it sits; a range keeps a low and a high recorded strike as a centre with the
// two offsets from it, as the tune request carries them.

struct CStrikeWindow {
  double m_dCentre;
  double m_dWidth;
};

// The windows of the VJ7x5 receivers, by page step (0 set-up, 1 low, 2 and above high) and side.
CStrikeWindow GetStrikeWindowBySide(int step, bool lift, bool leftSide);
// The windows of a QJ655 mast, by page step alone; step 2 sits 0.4 m below the low strike
// recorded for the left range.
CStrikeWindow GetStrikeWindowByStep(int step, bool lift, double recordedLeftLow);

// The recorded high strike is centre + high offset, the low one centre + low offset.
struct CTuneRange {
  double m_dHighOffset = 0;
  double m_dLowOffset = 0;
  double m_dCentre = 0;

  double GetHigh() const { return m_dCentre + m_dHighOffset; }
  double GetLow() const { return m_dCentre + m_dLowOffset; }
  // Each keeps the other recorded strike and centres the range between the two.
  void SetLow(double low) { Set(low, GetHigh()); }
  void SetHigh(double high) { Set(GetLow(), high); }

 private:
  void Set(double low, double high) {
    m_dCentre = (low + high) / 2;
    m_dLowOffset = low - m_dCentre;
    m_dHighOffset = high - m_dCentre;
  }
};
