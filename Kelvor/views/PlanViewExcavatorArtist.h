#pragma once
// CPlanViewExcavatorArtist: the excavator's plan symbol (tracks, body and cab about the boom
// pivot) with its arm drawn from the measured pivots: boom, the second boom part of a two-piece
// boom, stick and bucket, each red while a sensor of that segment is in error. Positions that are
// not excavator positions are ignored; a position missing a pivot leaves the arm as it was.

#include "Kelvor/views/PlanViewVehicleArtist.h"

class CPlanViewExcavatorArtist : public CPlanViewVehicleArtist {
 public:
  CPlanViewExcavatorArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config);

  void OnMachinePosition(const std::shared_ptr<const CMachinePosition>& position) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void BuildBladeShapes(const CIntegerPoint& left, const CIntegerPoint& right) override;
  void PlaceSymbol(const CIntegerPoint& anchor) override;
  void DrawSymbol(CDC& dc) override;
  bool HasAngleBlade() const override { return true; }

  bool IsArmVisible() const { return m_bArmVisible; }
  const CPixels& GetBoom() const { return m_boom; }
  const CPixels& GetSecondBoom() const { return m_secondBoom; }
  const CPixels& GetStick() const { return m_stick; }
  const CPixels& GetBucket() const { return m_bucket; }
  bool IsBoomInError() const { return m_bBoomWarning; }
  bool IsSecondBoomInError() const { return m_bSecondBoomWarning; }
  bool IsStickInError() const { return m_bStickWarning; }
  bool IsBucketInError() const { return m_bBucketWarning; }

 private:
  // World points of the arm, z only where it is used.
  struct CArmPoint {
    double x = kNoValue, y = kNoValue;
    CIntegerPoint m_integer{CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
  };
  void ConvertArm(const CIntegerSpace& space);
  void BuildArm(const CIntegerPoint& left, const CIntegerPoint& right);
  bool HasArm() const;

  bool m_bArmVisible = false;
  CArmPoint m_armPoint, m_vaBoomPivot, m_stickPivot, m_bucketPivot, m_centrePoint, m_boomPivot;
  double m_dArmPointZ = kNoValue, m_dBoomPivotZ = kNoValue;
  CPixels m_boom, m_secondBoom, m_stick, m_bucket;
  bool m_bBoomWarning = false, m_bSecondBoomWarning = false, m_bStickWarning = false, m_bBucketWarning = false;
};
