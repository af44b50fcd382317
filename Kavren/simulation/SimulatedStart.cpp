/*
 * Builds a simulated paver with its I/O manager and puts it on a sample road, creeping or standing
 * still. Creation places the paver first, then stores a weak reference under a lock, which
 * GetSimulatedPaver later turns back into a shared one. Every placement goes through
 * SampleRoadTarget, which converts station and offset into the coordinates of the mast's target.
 * Loading the sample design is a separate step that ends in a published message.
 */
#include "Kavren/simulation/SimulatedStart.h"

#include <cmath>
#include <mutex>

#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/settings/MastGeometry.h"
#include "Kavren/simulation/SampleSite.h"
#include "Kavren/simulation/SimulatedPaverIOManager.h"
#include "Kavren/simulation/SimulatedPaverSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/trace/Trace.h"

namespace kavren::simulation {
namespace {

constexpr double kStartStation = 20.0;
constexpr double kStartMastOffset = -3.5;
constexpr double kCreepSpeed = 0.14;

// Guards g_paver, which is written on creation and may be read from another thread.
std::mutex g_lock;
// Weak, so this global does not keep the paver alive after its owners release it.
std::weak_ptr<CSimulatedPaver> g_paver;

}  // namespace

// One plane without limits: it rises 0.03 per unit of station and falls 0.02 per unit of offset to
// the right. Station 20, offset -3.5 gives 100 + 0.6 + 0.07 = 100.67.
double SampleRoadLevelOnFirstGrade(double station, double offset) { return 100.0 + 0.03 * station - 0.02 * offset; }

std::shared_ptr<CThreadedModule> CreateSimulatedPaverModules(HANDLE startEvent,
                                                             const CIOManagerCommandLine& commandLine,
                                                             std::shared_ptr<CPavingMachineObjects> others,
                                                             CModuleLists& modules) {
  ApplySimulatedPaverDimensions();
  ApplySimulatedPaverInfoLines();
  SSimulatedPaverModules made = CreateSimulatedPaverIOManager(startEvent, commandLine, std::move(others));
  // Placed before g_paver is set, so a caller of GetSimulatedPaver never gets this paver before it
  // is on the road.
  RunOnSampleRoad(*made.m_pPaver);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_paver = made.m_pPaver;
  }
  // A refused module is only traced; the I/O manager is still returned.
  if (!modules.AddModule(std::make_shared<CSimulatedPaverModule>(startEvent, made.m_pPaver),
                         CModuleLists::kNormalModules))
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "Simulated paver: module not added");
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Simulated paver: the I/O manager runs on the simulated buses; control outputs are dropped");
  return made.m_pIOManager;
}

// Returns null before the first creation and once the last owner has let go, so callers must
// check.
std::shared_ptr<CSimulatedPaver> GetSimulatedPaver() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_paver.lock();
}

C3DCoord SampleRoadTarget(double station, double mastOffset) {
  const double azimuth = kRoadAzimuthDegrees * M_PI / 180;
  // Forward is (sin, cos) of the azimuth and right is (cos, -sin), hence the minus sign in the
  // northing.
  const double east = kRoadStartEast + station * std::sin(azimuth) + mastOffset * std::cos(azimuth);
  const double north = kRoadStartNorth + station * std::cos(azimuth) - mastOffset * std::sin(azimuth);
  // The target stands above the screed end by the left mast's reference height, and the end lies
  // across and along from the mast by the reference's other two (x to the right, y forwards), on
  // the road's surface there.
  const C3DCoord reference = GetReferenceFromTarget(1);
  // Each axis is checked by itself, so one NaN, infinite or oversized value falls back without
  // discarding the other two.
  const auto usable = [](double value) { return std::isfinite(value) && std::fabs(value) < 100; };
  const double below = usable(reference.z) ? reference.z : -2.0;
  const double along = usable(reference.y) ? reference.y : 0.0, across = usable(reference.x) ? reference.x : 0.0;
  // Subtracting the negative reference height raises the target: with the fallbacks, station 20
  // and offset -3.5 give 100.67 + 2 = 102.67.
  return {east, north, SampleRoadLevelOnFirstGrade(station + along, mastOffset + across) - below};
}

void PlaceOnSampleRoad(CSimulatedPaver& paver) {
  paver.JumpTo(SampleRoadTarget(kStartStation, kStartMastOffset));
  paver.Drive(kRoadAzimuthDegrees * M_PI / 180, kCreepSpeed);
}

void RunOnSampleRoad(CSimulatedPaver& paver) {
  paver.SetOnDesign(true);
  PlaceOnSampleRoad(paver);
}

// Leaves the on-design setting as it was, unlike RunOnSampleRoad.
void StandOnSampleRoad(CSimulatedPaver& paver, double station, double mastOffset) {
  paver.StandStill(SampleRoadTarget(station, mastOffset), kRoadAzimuthDegrees * M_PI / 180);
}

// True means the load request was published, not that the design has loaded; an empty path from
// PlaceSampleSite publishes nothing.
bool StartOnSampleSite(const std::string& root) {
  const std::string design = PlaceSampleSite(root);
  if (design.empty()) return false;
  (new CMessage<CLoadDesignMessage>(
       std::make_shared<const CLoadDesignMessage>(design, CLoadDesignMessage::eStartupReload, 6)))
      ->Publish();
  return true;
}

}  // namespace kavren::simulation
