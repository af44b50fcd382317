/*
 * Derives a design frame from a blade frame and one plane, by intersection or projection, and
 * moves frames sideways by a guidance offset. SetPlane supplies the plane the other methods work
 * on. OfflineFrame goes through the virtual MoveByOffline, which refuses in the plain plane and
 * succeeds in the subclass that reads guidance through the engine.
 */
#include "gnc/DesignPlane3D.h"

#include <cmath>

#include "gnc/Engine.h"
#include "gnc/Frame3D.h"

namespace GNC {

// A normal such as (0, 0, 2) is stored as given but leaves the design disabled. Nothing is
// normalised here, and the projection below counts on unit length.
void C3DDesignPlane::SetPlane(const C3DCoord& point, const C3DCoord& normal) {
  m_point = point;
  m_normal = normal;
  m_nEnabled = std::fabs(Length(normal) - 1.0) < 0.001 ? 1 : 0;
}

// Where the plane rises along the direction, the angle to an upward normal exceeds a right angle,
// so uphill comes out positive.
double C3DDesignPlane::GetSlopeAlong(double dx, double dy) const {
  return C3DCoord::AngleBetween(m_normal, {dx, dy, 0.0}) - kHalfPi;
}

void C3DDesignPlane::IntersectFrame(CFrame out[2], const CFrame& frame) const {
  out[0] = frame;
  CFrame& d = out[1];
  if (!IsFrameValid(frame)) {
    d = InvalidFrame();
    return;
  }
  const double along = Dot(frame.m_zAxis, m_normal);
  // A blade axis parallel to the plane meets it nowhere: no design origin.
  if (IsCoordInvalid(m_point) || along == 0)
    d.m_origin = GetInvalidCoord();
  else
    d.m_origin = frame.m_origin + frame.m_zAxis * (-Dot(frame.m_origin - m_point, m_normal) / along);
  d.m_xAxis = UnitOrSelf(Cross(m_normal, frame.m_xAxis));
  d.m_yAxis = UnitOrSelf(Cross(m_normal, frame.m_yAxis)) * -1.0;
  d.m_zAxis = m_normal;
}

void C3DDesignPlane::ProjectFrame(CFrame out[2], const CFrame& frame) const {
  out[0] = frame;
  CFrame& d = out[1];
  if (!IsFrameValid(frame)) {
    d = InvalidFrame();
    return;
  }
  // Removes the height above the plane along the normal: with normal (0, 0, 1) through height 0,
  // an origin at height 2 lands at 0.
  d.m_origin =
      IsCoordInvalid(m_point) ? GetInvalidCoord() : frame.m_origin - m_normal * Dot(frame.m_origin - m_point, m_normal);
  d.m_xAxis = UnitOrSelf(Cross(m_normal, frame.m_yAxis)) * -1.0;
  d.m_yAxis = UnitOrSelf(Cross(m_normal, frame.m_xAxis));
  d.m_zAxis = m_normal;
}

bool C3DDesignPlane::OfflineFrame(CFrame out[2], const CFrame& frame) const {
  if (MoveByOffline(&out[1], frame)) {
    out[0] = frame;
    return true;
  }
  out[0] = out[1] = InvalidFrame();
  return false;
}

bool C3DDesignPlane::MoveByOffline(CFrame* out, const CFrame&) const {
  *out = InvalidFrame();
  return false;
}

bool C3DDesignWithOffline::MoveByOffline(CFrame* out, const CFrame& frame) const {
  const CHorizontalGuidanceReader* reader = m_pEngine ? m_pEngine->GetHorizontalGuidanceReader() : nullptr;
  double offline = kNoValue;
  uint32_t age = 0;
  // The order matters: offline and age mean something only once ReadNewest has succeeded.
  if (!reader || !reader->ReadNewest(&offline, &age) || age >= kGuidanceAgeLimitMs || offline == kNoValue ||
      !std::isfinite(offline) || !IsFrameValid(frame)) {
    *out = InvalidFrame();
    return false;
  }
  *out = frame;
  out->m_origin = frame.m_origin + frame.m_xAxis * offline;
  return true;
}

}  // namespace GNC
