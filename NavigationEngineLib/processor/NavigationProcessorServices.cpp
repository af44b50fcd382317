#include "NavigationEngineLib/processor/NavigationProcessorServices.h"

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"

void CNavigationProcessorServices::ReadVerticalGuidanceValues(const CMachinePosition& position, double,
                                                              CVerticalGuidanceValues& values) {
  if (const CVerticalGuidanceSettings* settings = position.m_pGuidanceSettings.get()) {
    values.m_nMethod = settings->GetVerticalGuidanceMethod();
    values.m_anSource[0] = settings->GetLeftSensorType();
    values.m_anSource[1] = settings->GetRightSensorType();
    const double slope = settings->GetEffectiveTargetCrossSlope();
    values.m_dTargetCrossSlope = slope;
  }
}

std::shared_ptr<const CMachinePosition> CNavigationProcessorServices::GetLatestMachinePosition(DWORD maximumAgeMs) {
  return SubscribeMessage::GetLatest<CMachinePosition>::Get(maximumAgeMs == 0 ? 1 : maximumAgeMs + 1);
}

std::shared_ptr<const CDesignPlaneParameters> CNavigationProcessorServices::GetLatestDesignPlane() {
  return SubscribeMessage::GetLatest<CDesignPlaneParameters>::Get(0);
}

void CNavigationProcessorServices::ShowMessageBox(const std::string& title, const std::string& text, const std::string&,
                                                  bool) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
             "NavigationProcessor: no owner for the message box \"%s\": %s", title.c_str(), text.c_str());
}
