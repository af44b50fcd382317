#pragma once
// Cable (draw-wire) encoder angle converters: the bucket ram's length, measured along the ram by
// an encoder, turned into the bucket angle through the three triangles of the bucket linkage
// (the ram triangle, the link triangle and the bucket triangle). Lengths are metres, angles
// radians, 1e308 is no value. Runs on the I/O manager thread.

class CCableEncoderAngleConverter {
 public:
  virtual ~CCableEncoderAngleConverter() = default;
  virtual double AngleFromLength(double length) const = 0;
};

class CBucketEncoderAngleConverter : public CCableEncoderAngleConverter {
 public:
  // countsPerMetre: encoder counts per metre; unused: a length kept for the linkage's record;
  // ramSide1, ramSide2: the ram triangle's fixed sides; lengthAtZero: the ram length at count 0;
  // calibrationAngle: LinkCalibrationAngle; linkSide1, linkSide2: the link triangle's sides;
  // bucketOpposite, bucketSide: the bucket triangle's sides (the first opposite the result);
  // angleOffset: subtracted from the result.
  CBucketEncoderAngleConverter(double countsPerMetre, double unused, double ramSide1, double ramSide2,
                               double lengthAtZero, double calibrationAngle, double linkSide1, double linkSide2,
                               double bucketOpposite, double bucketSide, double angleOffset);

  double AngleFromLength(double length) const override;
  // -offset + AngleFromLength(counts / k + L0), the angle negated first when inverted; absent
  // when the conversion is.
  double AngleFromCounts(long long counts) const;
  // A ram length in metres taken as the encoder's whole counts (truncated), then AngleFromCounts;
  // absent for a length no count can hold.
  double AngleFromLengthInCounts(double length) const;
  // The excavator calculator builds its converter not inverted, the program's form; tests invert.
  void SetInvert(bool invert) { m_bInvert = invert; }

 private:
  double m_dCountsPerMetre, m_dUnused, m_dRamSide1, m_dRamSide2, m_dLengthAtZero, m_dCalibrationAngle;
  double m_dLinkSide1, m_dLinkSide2, m_dBucketOpposite, m_dBucketSide, m_dAngleOffset;
  // Derived at construction.
  double m_dRamSquares, m_dRamProduct, m_dLinkSquares, m_dLinkProduct, m_dLinkDifference, m_dBucketDifference;
  bool m_bInvert = false;
};

// 2 pi - (angle at D of C-D-E opposite C-E) - (angle at D of F-D-G opposite F-G); absent, with
// an error line, when a calibration length cannot close its triangle.
double LinkCalibrationAngle(double cd, double ed, double df, double dg, double ceCalibration, double fgCalibration);
// pi/2 + asin(opposite / hypotenuse); absent, with an error line, when the hypotenuse is not
// positive or the ratio lies beyond +-1.
double BucketTriangleAngle(double hypotenuse, double opposite);
