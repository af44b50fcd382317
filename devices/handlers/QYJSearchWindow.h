#pragma once
// A search window of the tracking total station: top and bottom are zenith angles (0 straight
// up), left and right horizontal angles that may wrap through 0; in radians and, as the
// instrument takes them, in gon. An unknown limit is 1e308.

class CQYJSearchWindow {
 public:
  // A window of the gon limits, with its radian limits.
  static CQYJSearchWindow FromGon(double top, double bottom, double left, double right);

  // Every radian limit in [0, 2 pi]; an unknown one makes the window invalid.
  bool IsValid() const;
  // Every radian limit closer than the tolerance to the other's (a plain difference).
  bool IsEqualWithin(const CQYJSearchWindow& other, double tolerance) const;
  // The radian limits from the gon limits.
  void GonToRadians();
  // The gon limits from the radian limits.
  void RadiansToGon();
  // Radians: top at least 0, bottom at most pi, left and right into [0, 2 pi).
  void Normalise();
  // Gon: top and left down, bottom and right up to 0.01, so the window only grows; top at least 0
  // and bottom at most 200.
  void Round();

  // The small window around the last measurement (radians, metres) that a quick search looks
  // in, rounded outward to 0.01 gon; false when the distance is unknown or too short for the
  // window's width (8 times the distance must exceed it).
  bool MakeModified(double horizontal, double zenith, double distance, double width, double height);

  double m_dTop = 1e308;
  double m_dBottom = 1e308;
  double m_dLeft = 1e308;
  double m_dRight = 1e308;
  double m_dTopGon = 1e308;
  double m_dBottomGon = 1e308;
  double m_dLeftGon = 1e308;
  double m_dRightGon = 1e308;
};

// What the handler does with the window the instrument reports (its words 65 to 68).
enum class EQYJWindowAnswer {
  eAlreadyCorrect,  // the instrument already has our full window
  eSetOurFull,      // it has our modified window: give it the full one again
  eUpdateFull,      // it has a window of its own: that becomes the full window
};

EQYJWindowAnswer ClassifyWindowAnswer(const CQYJSearchWindow& full, const CQYJSearchWindow& modified,
                                      const CQYJSearchWindow& instrument);
