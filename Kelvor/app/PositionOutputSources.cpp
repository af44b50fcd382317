/*
 * Builds the two position output modules, NMEA and snow groomer, from their registry settings and
 * gives both the same kind of data sources. The sources hold no data themselves: each call asks
 * the latest-message store again, so a module gets the values current at the moment it asks. Where
 * no message is there yet, the receiver and guidance sources return an empty optional.
 */
#include "Kelvor/app/PositionOutputSources.h"

#include "Kelvor/position/GPSInfo.h"
#include "Kelvor/sync/PositionOutputs.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePosition.h"
#include "ShellLib/LatestMessageStore.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"

namespace {

using namespace positionoutput;

SSources LatestValueSources() {
  SSources sources;
  sources.m_position = [] { return KeepLatestMessage::GetLatest<CMachinePosition>(0).Get(); };
  // The first receiver's figures: its diagnostics value is the dilution in tenths, its byte the
  // satellites in use; -1 and 255 say they are not known.
  sources.m_gnss = []() -> std::optional<SGNSSFigures> {
    const std::shared_ptr<const CGPSInfo> info = KeepLatestMessage::GetLatest<CGPSInfo>(0).Get();
    if (!info) return std::nullopt;
    SGNSSFigures figures;
    // Any negative value becomes 0, not just -1, so the reader of the figures cannot tell an
    // unknown dilution from a zero one. The same goes for the satellites below.
    figures.dopTenths = info->m_nFirstDiagnosticsValue < 0 ? 0 : info->m_nFirstDiagnosticsValue;
    figures.satellites = info->m_bFirstDiagnosticsByte == 255 ? 0 : info->m_bFirstDiagnosticsByte;
    return figures;
  };
  sources.m_guidance = []() -> std::optional<SGuidanceFacet> {
    const std::shared_ptr<const CVerticalGuidanceParameters> guidance =
        KeepLatestMessage::GetLatest<CVerticalGuidanceParameters>(0).Get();
    if (!guidance) return std::nullopt;
    SGuidanceFacet facet;
    // Guidance can arrive without a design plane. The point and normal then keep the defaults of
    // SGuidanceFacet, while the left and right errors are still passed on.
    if (guidance->m_pDesignPlane) {
      facet.point = guidance->m_pDesignPlane->m_point;
      facet.normal = guidance->m_pDesignPlane->m_normal;
    }
    facet.leftError = guidance->m_dLeftCutFill;
    facet.rightError = guidance->m_dRightCutFill;
    return facet;
  };
  return sources;
}

}  // namespace

std::shared_ptr<CThreadedModule> CreateNMEAOutput(HANDLE startEvent, const CKelvorRegKey& section) {
  namespace id = regid::NMEAInterface;
  const SPortSettings port{section.GetByte(id::CommPort), section.GetULong(id::BaudRate), section.GetByte(id::Parity),
                           section.GetByte(id::StopBits)};
  return std::make_shared<CNMEAInterfaceThread>(startEvent, LatestValueSources(), port,
                                                section.GetUShort(id::ReportingRate));
}

std::shared_ptr<CThreadedModule> CreateSnowGroomerOutput(HANDLE startEvent, const CKelvorRegKey& section) {
  namespace id = regid::NMEAInterface;
  // Only the port and the baud rate are read here; the remaining port settings keep the defaults
  // of SPortSettings.
  const SPortSettings port{section.GetByte(id::SnowmobileCommPort), section.GetULong(id::SnowmobileBaudRate)};
  const LONG interval = section.GetLong(id::SnowmobileReportingInterval);
  // A negative interval is raised to 0 before the cast, since -1 as a DWORD would become
  // 4294967295.
  return std::make_shared<CSnowMobileInterfaceThread>(startEvent, LatestValueSources(), port,
                                                      static_cast<DWORD>(interval < 0 ? 0 : interval));
}
