/*
 * Position and gear samples only update stored state; an offsets record stores itself and then
 * runs an engine cycle, so Estimate works from the latest position and heading at that moment.
 * Estimate checks heading, record and position in turn, turns the four offsets into world points,
 * and builds the blade pose from the first two of them.
 */
#include "gnc/SE_Dozer_KWOBL.h"

#include <cmath>

#include "gnc/Engine.h"
#include "gnc/Frame3D.h"
#include "gnc/Records.h"

namespace GNC {

namespace {

// Both tests are needed: the absent marker 1e308 is itself finite, and a NaN compares unequal to
// it.
bool Present(double v) { return v != kNoValue && std::isfinite(v); }

// The first match wins when a kind occurs twice. The pointer refers into the implement's own
// sensor list, so it lives no longer than that list.
const CSensorRecord* FirstOfKind(const CImplementRecord& implement, int kind) {
  for (const CSensorRecord& s : implement.m_vecSensors)
    if (s.m_nKind == kind) return &s;
  return nullptr;
}

}  // namespace

bool CSensorDataQDMRDynamicOffsets::IsComplete() const {
  for (const C3DCoord& o : m_offsets)
    if (!Present(o.x) || !Present(o.y) || !Present(o.z)) return false;
  return Present(m_dPitch) && Present(m_dRoll);
}

std::unique_ptr<CSE_Dozer_KWOBL> CSE_Dozer_KWOBL::Create(CEngine* engine, const CImplementRecord& body) {
  const CSensorRecord* antenna = FirstOfKind(body, eKindAntenna);
  const CSensorRecord* gear = FirstOfKind(body, eKindGearDirection);
  const CSensorRecord* offsets = FirstOfKind(body, eKindDynamicOffsets);
  if (!antenna || !gear || !offsets) {
    engine->Log(
        CEngine::eLogError,
        "CSE_Dozer_KWOBL: the machine body needs a GNSS antenna, a gear direction and a dynamic offsets sensor");
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique. Just the sensor ids are passed
  // on, so the estimator keeps no pointer into body.
  return std::unique_ptr<CSE_Dozer_KWOBL>(new CSE_Dozer_KWOBL(engine, antenna->m_nId, gear->m_nId, offsets->m_nId));
}

CSE_Dozer_KWOBL::CSE_Dozer_KWOBL(CEngine* engine, int antenna, int gear, int offsets)
    : CStateEstimatorBase(engine),
      m_orientation(engine, true),
      m_positionListener(antenna, [this](const CSensorDataGPS& s) { OnPosition(s); }),
      m_gearListener(gear, [this](const CSensorDataGearDirection& s) { OnGearDirection(s); }),
      m_offsetsListener(offsets, [this](const CSensorDataQDMRDynamicOffsets& r) { OnDynamicOffsets(r); }) {
  // Until a first position arrives, this invalid coordinate makes Estimate return before it
  // computes any axes.
  m_position.m_position = GetInvalidCoord();
}

void CSE_Dozer_KWOBL::OnPosition(const CSensorDataGPS& sample) {
  const C3DCoord& p = sample.m_position;
  // A rejected sample leaves the previous position and the orientation track as they were.
  if (!Present(p.x) || !Present(p.y) || !Present(p.z) || !std::isfinite(sample.m_dTime)) {
    ++m_nDroppedSamples;
    return;
  }
  m_position = sample;
  m_orientation.Update(p, {}, true);
}

void CSE_Dozer_KWOBL::OnGearDirection(const CSensorDataGearDirection& sample) {
  switch (sample.m_nDirection) {
    case eGearUnknown: m_orientation.ClearGearDirection(); break;
    case eGearForwards: m_orientation.SetGearDirection(COrientationEstimator::eForwards); break;
    case eGearReverse: m_orientation.SetGearDirection(COrientationEstimator::eReverse); break;
    default: break;  // the forced directions are not this machine's
  }
}

void CSE_Dozer_KWOBL::OnDynamicOffsets(const CSensorDataQDMRDynamicOffsets& record) {
  // Only the time is checked here. A record with missing values still runs a cycle, and Estimate
  // then counts it as dropped.
  if (!std::isfinite(record.m_dTime)) {
    ++m_nDroppedSamples;
    return;
  }
  m_offsets = record;
  if (m_pEngine) m_pEngine->RunCycle();
}

void CSE_Dozer_KWOBL::Estimate(CEstimatesBase& estimates) {
  auto* e = dynamic_cast<CEstimates3D*>(&estimates);
  if (!e) return;
  CImplementPose* body = e->FindImplement(0);
  CImplementPose* blade = e->FindImplement(1);
  if (!body || !blade || e->m_vecPoints.size() < 4) return;
  e->m_dMeasurementTime = m_offsets.m_dTime;
  e->m_dMeasurementPeriod = m_rate.AddSampleTime(m_offsets.m_dTime);
  if (!m_orientation.IsValid()) {
    body->m_velocity = blade->m_velocity = GetInvalidCoord();
    body->m_nStatus = blade->m_nStatus = 2;
    return;
  }
  body->m_velocity = blade->m_velocity = m_orientation.GetHeadingVector();
  // Status 3 tells only that the heading is valid; the returns below can still leave the pose
  // without a refresh.
  body->m_nStatus = blade->m_nStatus = 3;
  if (!m_offsets.IsComplete()) {
    ++m_nDroppedSamples;
    return;
  }
  const C3DCoord& P = m_position.m_position;
  if (IsCoordInvalid(P)) return;
  double g = m_orientation.GetHeadingAzimuth();
  if (m_orientation.GetDirectionState() != COrientationEstimator::eForwards) g = NormaliseAngle(g + kPi);
  const double sg = std::sin(g), cg = std::cos(g);

  const C3DCoord hf = UnitOrSelf({sg, cg, std::sin(m_offsets.m_dPitch)});
  C3DCoord lateral;
  if (SolveUnitVectorForDot(hf, std::sin(m_offsets.m_dRoll), 0.0, false, &lateral)) {
    body->m_xAxis = lateral;
    body->m_yAxis = hf;
    body->m_zAxis = Cross(lateral, hf);
  }
  body->m_origin = P;

  for (int k = 0; k < 4; ++k) {
    const C3DCoord& o = m_offsets.m_offsets[k];
    // Heading alone turns the offsets, clockwise from +y; the up part is simply added. With P =
    // (100, 200, 50), g = pi/2 and o = (1, 3, -2), the point is (103, 199, 48).
    e->m_vecPoints[static_cast<size_t>(k)] = {P.x + o.x * cg + o.y * sg, P.y - o.x * sg + o.y * cg, P.z + o.z};
  }
  const C3DCoord& p0 = e->m_vecPoints[0];
  const C3DCoord& p1 = e->m_vecPoints[1];
  blade->m_xAxis = UnitOrSelf(p1 - p0);
  if (!SolveUnitVectorForDot(blade->m_xAxis, std::sin(m_offsets.m_dPitch), 0.0, true, &blade->m_yAxis))
    blade->m_yAxis = {0, 0, 0};
  blade->m_zAxis = UnitOrSelf(Cross(blade->m_yAxis, blade->m_xAxis));
  // The blade origin is the midpoint of points 0 and 1; points 2 and 3 go only into the record.
  blade->m_origin = (p0 + p1) * 0.5;
  // Set last, so that none of the early returns above can mark a pose as refreshed.
  body->m_bRefreshed = blade->m_bRefreshed = true;
  e->m_bValid = true;
}

}  // namespace GNC
