/*
 * Turns the sensor and control configuration numbers of a blade into a 2D controller: the gain
 * category of each channel, its master gain setting and the controller class. The lists are in
 * channel order, and an unknown combination gives an empty one. A grader gets the decoupling
 * controller for control configuration 1 and the plain one otherwise; a dozer gets the plain one
 * unless the engine is in autotune mode, when the run request decides. Lengths measured on the
 * layout go into the gain categories, the decoupling and the autotune scale.
 */
#include "gnc/Controller2DFactory.h"

#include <algorithm>
#include <cmath>

#include "gnc/AutotuneRequests.h"
#include "gnc/Controller2DAutotune.h"
#include "gnc/Engine.h"
#include "host/mfc/String.h"

namespace GNC {

namespace {

// Positions in the master gain names of the application parameters, so the values must follow the
// order of that array.
enum EKey { eKeyLift = 0, eKeyTilt = 1, eKeyLeft = 2, eKeyRight = 3, eKeyAuxiliary = 4 };

// A missing sensor counts as no laser, so callers may pass the result of a left/right split
// unchecked.
bool IsLaser(const CSensorRecord* sensor) {
  return sensor && (sensor->m_nKind == eSensorLaserMast || sensor->m_nKind == eSensorLaser);
}

}  // namespace

// Valves at -1.1 and 1.1 give 2.2. With fewer than two valves there is no spacing and the result
// is 0.
double LiftCylinderSpacing(const CBladeLayout& layout) {
  if (layout.m_vecLiftValves.size() < 2) return 0.0;
  return std::fabs(layout.m_vecLiftValves[0]->m_position.x - layout.m_vecLiftValves[1]->m_position.x);
}

// A dozer has the same two names in each configuration; the control configuration and the
// elevation position matter to a grader only.
std::vector<std::string> SelectChannelMasterGains2D(bool grader, int controlConfiguration, double elevationX,
                                                    const CApplicationParameters& parameters) {
  const std::string* keys = parameters.m_strMasterGainKeys;
  const std::string one = kUnitMasterGainKey;
  if (!grader) return {keys[eKeyLift], keys[eKeyTilt]};
  switch (controlConfiguration) {
    // Configuration 1 goes to CCTL_2D_Decoupling, which holds master gain keys of its own, so the
    // channels themselves get the unit gain.
    case 1: return {one, one};
    case 2: return {keys[eKeyLeft], keys[eKeyRight]};
    // A sensor exactly on the centre line counts as left, as it does for the side in
    // CreateGraderController2D. Both must agree, or the gain of one cylinder would go with the
    // other side.
    case 3: return {elevationX <= 0.0 ? keys[eKeyLeft] : keys[eKeyRight], one};
    case 4: return {one, keys[eKeyTilt]};
    case 5: return {keys[eKeyLeft], keys[eKeyRight], keys[eKeyAuxiliary]};
    default: return {};
  }
}

std::vector<CGainCategory> GraderGainCategories(const CBladeLayout& layout, const CController2DRequest& request,
                                                store::CAppSettings& store) {
  const double w = request.m_dBladeWidth;
  const double s = LiftCylinderSpacing(layout);
  // With one elevation sensor its side picks the left or right category. A missing left sensor
  // selects the right one.
  const bool bRightOnly = layout.SplitLeftRight().first == nullptr;
  auto bySide = [&](EGainCategory left, EGainCategory right) {
    return BuildGainCategory(bRightOnly ? right : left, w, s, store);
  };
  auto one = [&](EGainCategory category) { return BuildGainCategory(category, w, s, store); };
  switch (request.m_nSensorConfiguration) {
    case 1: return {one(eGainsGraderLeftLiftLaser), one(eGainsGraderRightLiftLaser)};
    case 2: return {one(eGainsGraderLeftLiftSonic), one(eGainsGraderRightLiftSonic)};
    case 3:
      // Configuration 3 mixes a laser and a sonic sensor without saying which is where, so the
      // left sensor decides and the right channel gets the other kind.
      if (IsLaser(layout.SplitLeftRight().first))
        return {one(eGainsGraderLeftLiftLaser), one(eGainsGraderRightLiftSonic)};
      return {one(eGainsGraderLeftLiftSonic), one(eGainsGraderRightLiftLaser)};
    case 4:
    case 5: return {bySide(eGainsGraderLeftLiftLaser, eGainsGraderRightLiftLaser), one(eGainsGraderSlopeKV755)};
    case 6:
    case 7: return {bySide(eGainsGraderLeftLiftSonic, eGainsGraderRightLiftSonic), one(eGainsGraderSlopeKV755)};
    case 10: return {bySide(eGainsGraderLeftLiftLaser, eGainsGraderRightLiftLaser)};
    case 11: return {bySide(eGainsGraderLeftLiftSonic, eGainsGraderRightLiftSonic)};
    default:
      // Numbers from 1 to 14 without a case of their own, such as 8 and 9, have a slope channel
      // only: the dummy category keeps channel 0 in place so that the slope stays channel 1.
      if (request.m_nSensorConfiguration < 1 || request.m_nSensorConfiguration > 14) return {};
      return {one(eGainsDummy), one(eGainsGraderSlopeKV755)};
  }
}

// The larger distance from the blade centre of the first two elevation sensors: -1.2 and 1.6 give
// 1.6. It is 0 without sensors.
double ElevationSensorReach(const CBladeLayout& layout) {
  double d = 0.0;
  for (size_t i = 0; i < layout.m_vecElevation.size() && i < 2; ++i)
    d = std::max(d, std::fabs(layout.m_vecElevation[i]->m_position.x));
  return d;
}

std::vector<CGainCategory> DozerGainCategories(const CBladeLayout& layout, const CController2DRequest& request,
                                               store::CAppSettings& store) {
  const double w = request.m_dBladeWidth;
  const double d = ElevationSensorReach(layout);
  auto build = [&](EGainCategory category, double length = 0.0) {
    return BuildGainCategory(category, length, 0.0, store);
  };
  const int control = request.m_nControlConfiguration;
  switch (request.m_nSensorConfiguration) {
    case 1:
    case 2:
    case 3: {
      // Configuration 3, sonic with laser, takes the sonic lift gains.
      const bool bSonicLift = request.m_nSensorConfiguration != 1;
      const EGainCategory lift = bSonicLift ? eGainsDozerLiftSonic : eGainsDozerLiftLaser;
      const EGainCategory dual[] = {eGainsDozerSlopeDualLaser, eGainsDozerSlopeDualSonic,
                                    eGainsDozerSlopeSonicAndLaser};
      const EGainCategory single[] = {eGainsDozerSlopeSingleLaser, eGainsDozerSlopeSingleSonic,
                                      eGainsDozerSlopeSingleLaser};
      // Configurations 1 to 3 become rows 0 to 2 of both tables. Configuration 3 thus takes the
      // mixed category under control 1 and the single laser one under control 2.
      const int row = request.m_nSensorConfiguration - 1;
      // Only the dual categories are given the sensor reach; the single ones are built with length
      // 0.
      if (control == 1) return {build(lift), build(dual[row], d)};
      if (control == 2) return {build(lift), build(single[row])};
      return {};
    }
    case 4:
    case 5: return {build(eGainsDozerLiftLaser), build(eGainsDozerSlopeKV755, w)};
    case 6:
    case 7: return {build(eGainsDozerLiftSonic), build(eGainsDozerSlopeKV755, w)};
    case 10: return {build(eGainsDozerLiftLaser)};
    case 11: return {build(eGainsDozerLiftSonic)};
    default:
      if (request.m_nSensorConfiguration < 1 || request.m_nSensorConfiguration > 14) return {};
      return {build(eGainsDummy), build(eGainsDozerSlopeKV755, w)};
  }
}

std::unique_ptr<CControllerBase> CreateGraderController2D(CEngine& engine, const CBladeLayout& layout,
                                                          const CController2DRequest& request,
                                                          const std::vector<std::string>& masterGainKeys,
                                                          store::CAppSettings& store) {
  if (request.m_nSensorConfiguration < 1 || request.m_nSensorConfiguration > 11) return nullptr;
  std::vector<CGainCategory> categories = GraderGainCategories(layout, request, store);
  if (request.m_nControlConfiguration != 1)
    return std::make_unique<CCTL_2D>(&engine, categories, masterGainKeys, store);
  const CSensorRecord* elevation = layout.m_vecElevation.empty() ? nullptr : layout.m_vecElevation[0];
  // Without an elevation sensor the side falls back to 0, left.
  const int side = elevation && elevation->m_position.x > 0.0 ? 1 : 0;
  const int rotation = layout.m_vecRotation.empty() ? 0 : layout.m_vecRotation[0]->m_nId;
  return std::make_unique<CCTL_2D_Decoupling>(&engine, categories, masterGainKeys, side, request.m_dAFrameDistance,
                                              LiftCylinderSpacing(layout), rotation, store);
}

std::unique_ptr<CControllerBase> CreateDozerController2D(CEngine& engine, const CBladeLayout& layout,
                                                         const CController2DRequest& request,
                                                         const std::vector<std::string>& masterGainKeys,
                                                         store::CAppSettings& store) {
  if (request.m_nSensorConfiguration < 1 || request.m_nSensorConfiguration > 11) return nullptr;
  // Autotune mode never falls back to the plain controller: if the request names nothing to tune,
  // the result is null.
  if (engine.GetApplicationParameters().m_bAutotuneMode)
    return CreateDozerAutotuneController2D(engine, layout, request, masterGainKeys, store);
  return std::make_unique<CCTL_2D>(&engine, DozerGainCategories(layout, request, store), masterGainKeys, store);
}

std::unique_ptr<CControllerBase> CreateDozerAutotuneController2D(CEngine& engine, const CBladeLayout& layout,
                                                                 const CController2DRequest& request,
                                                                 const std::vector<std::string>& masterGainKeys,
                                                                 store::CAppSettings& store) {
  const uint8_t flags = CAutotuneRequests::Get(CAutotuneRequests::kRunKey);
  const auto [left, right] = layout.SplitLeftRight();
  const CSensorRecord* sensor = nullptr;
  double scale = 0.0;
  if ((flags & CAutotuneRequests::kTuneChannel0) && left) {
    sensor = left;
    scale = 1.0;
  } else if ((flags & CAutotuneRequests::kTuneChannel1) && right) {
    sensor = right;
    const int sc = request.m_nSensorConfiguration;
    // Just these configurations use the dual slope categories, built with the same reach.
    // Elsewhere the scale stays 0, which the controller takes as 1.
    if (sc >= 1 && sc <= 3 && request.m_nControlConfiguration == 1) scale = ElevationSensorReach(layout);
  }
  // Reached when the request has no channel bit and also when the side it names has no elevation
  // sensor.
  if (!sensor) {
    CString line;
    line.Format("GNC Autotune controller not created: request %u has no elevation sensor to tune",
                static_cast<unsigned>(flags));
    engine.Log(CEngine::eLogError, line.str());
    return nullptr;
  }
  return std::make_unique<CCTL_2D_Autotune>(&engine, DozerGainCategories(layout, request, store), masterGainKeys,
                                            *sensor, scale, store);
}

}  // namespace GNC
