/*
 * Supplies the default answers of the processor's services. Guidance values are copied from a
 * settings view into a plain struct, with unset offsets turned into 0, while positions and design
 * planes come from the latest-message cache. A message box request only leaves a warning in the
 * trace.
 */
#include "NavigationEngineLib/processor/NavigationProcessorServices.h"

#include <utility>
#include <vector>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"

namespace {

// An offset or lift that is not set moves nothing.
double OffsetOrZero(double value) { return value == kNoValue ? 0 : value; }

}  // namespace

// Every field of `values` is written on each call, so a caller may reuse one struct without
// keeping anything from an earlier position.
void CNavigationProcessorServices::ReadVerticalGuidanceValues(const CMachinePosition& position, double bladeWidth,
                                                              CVerticalGuidanceValues& values) {
  // The view the position was computed with, or the newest settings.
  const CVerticalGuidanceSettings newest;
  const CVerticalGuidanceSettings& view = position.m_pGuidanceSettings ? *position.m_pGuidanceSettings : newest;
  values.m_nMethod = view.GetVerticalGuidanceMethod();
  values.m_anSource[0] = view.GetLeftSensorType();
  values.m_anSource[1] = view.GetRightSensorType();
  values.m_nWorkingSurface = view.GetVerticalOffsetAppliedTo();
  values.m_dLayeredLift = OffsetOrZero(view.GetLayeredLiftValue());
  values.m_dPerpendicularLift = OffsetOrZero(view.GetPerpendicularLift());
  values.m_dVerticalLift = OffsetOrZero(view.GetVerticalLift());
  values.m_nReferenceSurfaceIndex = view.GetReferenceSurfaceID();
  values.m_d3DVerticalOffset = OffsetOrZero(view.Get3DVerticalOffset());
  values.m_bOverCutProtection = view.IsOverCutProtectionEnabled();
  double first = kNoValue, second = kNoValue;
  const int points = view.GetGuidancePointInsets(bladeWidth, &first, &second);
  // The point count decides which insets hold, whatever was written to the locals: one point at
  // width 3.6 gives 1.8 and kNoValue, and no points give kNoValue twice.
  values.m_adInsets[0] = points >= 1 ? first : kNoValue;
  values.m_adInsets[1] = points >= 2 ? second : kNoValue;
  values.m_dTargetCrossSlope = view.GetEffectiveTargetCrossSlope();
  values.m_benchPoint = view.Get2DBenchPoint();
  values.m_bHexRotationBenchOffsetSet = view.Is2DHexRotationBenchOffsetSet();
  values.m_b2DBenched = view.Is2DBenched();
  values.m_n2DBenchMode = view.Get2DBenchMode();
  values.m_dDepth = OffsetOrZero(view.GetCurrentDepthMemoryValue());
  // Passed on as read: unlike the depth above, an unset slope is not turned into 0.
  values.m_dSlope = view.GetCurrentSlopeMemoryValue();
  // The dual-slope pair only for the methods that use it; an index outside the list gives no
  // pair (and so no plane), never a level one.
  values.m_adDualSlope[0] = values.m_adDualSlope[1] = kNoValue;
  if (values.m_nMethod == 14 || values.m_nMethod == 16) {
    std::vector<std::pair<double, double>> pairs;
    view.GetDualSlopeMemories(&pairs);
    const int index = view.GetCurrentDualSlopeMemoryIndex();
    // With two pairs stored, indexes 0 and 1 select one; -1 or 2 leaves both values at kNoValue.
    if (index >= 0 && static_cast<size_t>(index) < pairs.size()) {
      values.m_adDualSlope[0] = pairs[index].first;
      values.m_adDualSlope[1] = pairs[index].second;
    }
  }
}

std::shared_ptr<const CMachinePosition> CNavigationProcessorServices::GetLatestMachinePosition(DWORD maximumAgeMs) {
  // An age of 0 would ask the cache for a value of any age, as GetLatestDesignPlane does, so 0 is
  // sent as 1 and 500 as 501. The largest DWORD wraps to 0 and so does mean any age.
  return SubscribeMessage::GetLatest<CMachinePosition>::Get(maximumAgeMs == 0 ? 1 : maximumAgeMs + 1);
}

std::shared_ptr<const CDesignPlaneParameters> CNavigationProcessorServices::GetLatestDesignPlane() {
  return SubscribeMessage::GetLatest<CDesignPlaneParameters>::Get(0);
}

// The last two arguments are ignored, so neither the advice text nor the wish for Yes and No
// buttons reaches the trace.
void CNavigationProcessorServices::ShowMessageBox(const std::string& title, const std::string& text, const std::string&,
                                                  bool) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
             "NavigationProcessor: no owner for the message box \"%s\": %s", title.c_str(), text.c_str());
}
