// The paving program's guidance back end on the simulated paver over the sample road: the design
// loader, the paging manager, the navigation processor, the best-element search and the
// stationing thread run on their threads beside the I/O manager on the simulated buses. The
// paver's left screed end is driven onto the check points of the sample-site script, along the
// road and across it, and the values the run screen shows are compared with the script's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Kavren/devices/OstremDeviceHandler.h"
#include "Kavren/devices/RawCANHandlers.h"
#include "Kavren/guidance/BestGuidableElementsSearchThread.h"
#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/KavrenNavigationProcessor.h"
#include "Kavren/guidance/PagingManager.h"
#include "Kavren/guidance/StationingAndMAOffsetCalculatorThread.h"
#include "Kavren/io/IOManager.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/paver/LevelingInterfaces.h"
#include "Kavren/paver/PaverEngine.h"
#include "Kavren/paver/PaverSensorSet.h"
#include "Kavren/runscreen/InfoScreenLines.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/simulation/SampleSite.h"
#include "Kavren/simulation/SimulatedPaverIOManager.h"
#include "Kavren/simulation/SimulatedPaverSettings.h"
#include "Kavren/simulation/SimulatedStart.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"
#include "settings/AppSettings.h"

namespace kavren::simulation {
namespace {

using host::testing::Eventually;
using host::testing::kHangGuardMs;

struct SCheck {
  double station, offset, east, north, elevation, crossSlope;
};

std::vector<SCheck> ReadChecks() {
  std::ifstream in(std::string(QUENRIX_SAMPLE_SITE_DIR) + "/check-heights.txt");
  std::vector<SCheck> checks;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    SCheck c{};
    fields >> c.station >> c.offset >> c.east >> c.north >> c.elevation >> c.crossSlope;
    checks.push_back(c);
  }
  return checks;
}

// A deviation command to the 2D control boxes (PGN 65499, proprietary B) as the program put it on
// the machine bus, with the program tick it went at.
struct SDeviation {
  static constexpr uint16_t kNoValue = 64001;
  DWORD m_dwTick;
  uint16_t m_anValues[3];  // elevation deviation, slope, third value
  bool HasNoValues() const {
    return m_anValues[0] == kNoValue && m_anValues[1] == kNoValue && m_anValues[2] == kNoValue;
  }
};

class SimulatedPavingRunTest : public host::testing::CTempRootTest {
 protected:
  // A tracked notification that no module acts on beyond answering it.
  static constexpr LONG kQuietProbeKind = 0x7E57;

  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    MakeFolder("Data");
    ApplySimulatedPaverDimensions();
    // Every reading shows at once: no display averaging; metres, stations as 0+20.000, percent.
    CPavingKeys& k = GetPavingKeys();
    k.PaverDisplayPositionFilterLength.SetValue(1, nullptr);
    k.UnitsDistance.SetValue(1, nullptr);
    k.UnitsStation.SetValue(0, nullptr);
    k.UnitsCrossfall.SetValue(1, nullptr);
    GetLatestValueStore();
  }
  void TearDown() override {
    if (m_pPaver) m_pPaver->GetMachineBus()->SetTransmitObserver(nullptr);
    m_lists.DeleteModules(CModuleLists::kNormalModules);
    m_pPaver.reset();
    DeleteLatestValueStore();
    ClearLatestValues();
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }

  // With `guidance` false only the I/O manager runs: the test then gives the design planes itself.
  void StartModules(bool guidance = true) {
    const HANDLE start = m_lists.GetStartEvent();
    SDesignLoaderSources sources;
    sources.m_dataRoot = [] { return std::string("\\Data"); };
    auto latest = [this](DWORD) { return m_solutions.Last(); };
    SPagingManagerServices paging;
    paging.m_latestSolution = latest;
    paging.m_dataFolderExists = [] { return true; };
    SSimulatedPaverModules io = CreateSimulatedPaverIOManager(start, CIOManagerCommandLine{}, nullptr);
    m_pPaver = io.m_pPaver;
    m_pIOManager = std::dynamic_pointer_cast<CIOManager>(io.m_pIOManager);
    ASSERT_NE(m_pIOManager, nullptr);
    m_pPaver->GetMachineBus()->SetTransmitObserver([this](const CCANFrame& frame) {
      if (frame.extended == 0) return;
      // A deviation: priority 6, PGN 0xFFDB, to all, from the program's address.
      if (J1939::PgnOf(frame.id) != ostrem::kPgn || frame.length != 8) return;
      auto value = [&frame](int at) { return static_cast<uint16_t>(frame.data[at] | frame.data[at + 1] << 8); };
      std::lock_guard<std::mutex> guard(m_deviationLock);
      m_deviations.push_back(SDeviation{GetCurrentTickCount(), {value(2), value(4), value(6)}});
    });
    std::vector<std::shared_ptr<CThreadedModule>> modules{io.m_pIOManager};
    if (guidance)
      modules = {std::make_shared<CDesignLoaderThread>(start, sources),
                 std::make_shared<CPagingManager>(start, paging),
                 std::make_shared<CKavrenNavigationProcessor>(start, SKavrenNavigationSources{}),
                 std::make_shared<CBestGuidableElementsSearchThread>(start, SBestElementSearchServices{latest}),
                 std::make_shared<CStationingAndMAOffsetCalculatorThread>(start),
                 io.m_pIOManager};
    for (const std::shared_ptr<CThreadedModule>& module : modules)
      ASSERT_TRUE(m_lists.AddModule(module, CModuleLists::kNormalModules));
    m_lists.StartAllThreads();
    ASSERT_TRUE(Eventually([this] { return m_pPaver->IsSensorSetAttached(); }));
    // Each step's readings go over with a frame of the step, which a port not open yet loses.
    ASSERT_TRUE(Eventually([this] { return m_pPaver->ArePortsOpen(); }));
    // The I/O manager's loop has begun its first wait, at the tick the clock stands on.
    AwaitNextWait("the I/O manager's loop start");
  }

  // One step of the paver at the next tick, in step with the I/O manager: the clock moves on only
  // once the I/O manager has taken every frame and reading of the step and every epoch that the
  // step ends has run, however slowly its thread is served. `atTick` runs at the new tick before
  // the paver plays its devices.
  //
  // The I/O manager ends an epoch at a step in two ways. A wait that has seen no position for its
  // time-out ends by itself once the tick reaches it (the interface's time-out, then the end of
  // the epoch), before the step's frames come, as on a machine that keeps up. And a target
  // reading that makes a solution ends the epoch at once. Either way the loop then begins a new
  // wait, which the waiting event shows.
  void Step(const std::function<void(DWORD)>& atTick = {}) {
    if (HasFatalFailure()) return;  // a hung I/O manager is reported once, not at every step
    // The loop is still in the wait the last step left it in: no epoch ran while the tick stood.
    EXPECT_NE(WaitForSingleObject(m_pIOManager->GetWaitingEvent(), 0), WAIT_OBJECT_0) << "an epoch between steps";
    const DWORD waitStart = m_pIOManager->GetWaitStartTick(), timeout = m_pIOManager->GetEpochTimeout();
    m_clock.Advance(CSimulatedPaver::kStepMs);
    const DWORD now = m_clock.Now();
    if (now - waitStart >= timeout) AwaitNextWait("the time-out epoch");
    if (atTick) atTick(now);
    const size_t solutions = m_solutions.Count();
    m_pPaver->Step(CSimulatedPaver::kStepMs, now);
    AwaitStepTaken();
    if (m_solutions.Count() > solutions) {
      AwaitNextWait("the solution's epoch");
      // What the epoch published for the I/O manager's own subscribers is taken as well.
      Probe();
    }
  }
  // Waits until the I/O manager's loop has begun a new wait since the last one seen.
  void AwaitNextWait(const char* what) {
    ASSERT_EQ(WaitForSingleObject(m_pIOManager->GetWaitingEvent(), kHangGuardMs), WAIT_OBJECT_0)
        << what << ": the I/O manager did not come back to its wait";
  }
  // The step's target reading has been taken in (the sensor set has made its solution, and the
  // solution's epoch has run, once the paver's hand-over is done), the paver's buses are empty,
  // and the receive that emptied each has been handled: the I/O manager's thread takes its next
  // message only after it, and the probe is that message.
  void AwaitStepTaken() {
    ASSERT_TRUE(Eventually([this] { return m_pPaver->GetPendingReadings() == 0; }))
        << "the I/O manager did not take the step's reading in";
    for (int port : {0, 1}) {
      const HANDLE waiting = m_pIOManager->GetPort(port)->GetReceiveEvent();
      ASSERT_TRUE(Eventually([waiting] { return WaitForSingleObject(waiting, 0) == WAIT_TIMEOUT; }, kHangGuardMs))
          << "the I/O manager did not take the frames of port " << port;
    }
    Probe();
  }
  // The stationing thread's guidance handle follows the element that the best-element search
  // finds, in passes 500 ms apart on the program tick: a station comes only once a pass has
  // searched from a solution at the paver's new place, and the stationing thread has taken its
  // result. Waits for the first result published after `searches` of them, stepping the paver up
  // to `steps` times while the pass is not yet due.
  void AwaitSearchSince(size_t searches, int steps) {
    for (int i = 0; m_searches.Count() <= searches && i < steps; ++i) {
      WaitUntilQuiet();
      if (m_searches.Count() <= searches) Step();
    }
    ASSERT_NE(m_searches.WaitFor(searches + 1), nullptr) << "no best-element search at the paver's place";
    WaitUntilQuiet();
  }
  // Steps until a new solution and the values made from it (navigation values and station) are in.
  void StepAndSettle() {
    const size_t solutions = m_solutions.Count(), parameters = m_parameters.Count(), stations = m_stations.Count();
    Step();
    ASSERT_NE(m_solutions.WaitFor(solutions + 1), nullptr);
    ASSERT_NE(m_parameters.WaitFor(parameters + 1), nullptr);
    ASSERT_NE(m_stations.WaitFor(stations + 1), nullptr);
  }

  // Drives the paver along the road at about 1 m/s so that its left screed end stands on the
  // point after `steps` steps; `lead` is the end's place relative to the target.
  void DriveOnto(const SCheck& c, const C3DCoord& lead, double above, int steps) {
    const double azimuth = kRoadAzimuthDegrees * M_PI / 180;
    m_pPaver->JumpTo({0, 0, 0});  // far off: the orientation buffer starts afresh
    Step();
    m_pPaver->Drive(azimuth, 1.0);
    const double speed = m_pPaver->GetGenerator().GetSpeed();
    // A lead-in before the counted steps: the design's pages round the new place load on the
    // paging manager's own thread, and the navigation processor has both planes there before the
    // paver comes onto the point (SettlePlanes).
    constexpr int kLeadIn = 20;
    const double back = speed * 0.1 * (steps + kLeadIn);
    m_pPaver->JumpTo({c.east - lead.x - back * std::sin(azimuth), c.north - lead.y - back * std::cos(azimuth),
                      c.elevation + above - lead.z});
    m_pPaver->Drive(azimuth, 1.0);
    const DWORD since = m_clock.Now();
    bool planes = false;
    size_t searches = 0;  // the searches made before the paver had a solution near the point
    for (int i = 0; i < steps + kLeadIn - 1; ++i) {
      Step();
      if (!planes && i < kLeadIn) {
        planes = SettlePlanes(since);
        searches = m_searches.Count();
      }
    }
    ASSERT_TRUE(planes) << "no design planes under the paver before it reached the point";
    // At least 500 ms of steps followed: the next search pass is due.
    AwaitSearchSince(searches, 0);
    // The navigation processor and the stationing thread work through the solutions on their
    // own threads: once each has taken everything queued for it, neither holds an older solution,
    // and the last step's answers are the first ones after it.
    WaitUntilQuiet();
    StepAndSettle();
  }
  // Every module answers a tracked notification once it has taken the messages queued before it.
  // Twice: what a module published on its way to the first answer is queued before the second.
  void WaitUntilQuiet() {
    for (int round = 0; round < 2; ++round) Probe();
  }
  void Probe() {
    auto probe = std::make_shared<CTrackedNotificationMessageData>(kQuietProbeKind, 0);
    const std::shared_ptr<const CTrackedNotificationMessageData> held = probe;
    // The program tick stands still meanwhile: the notification has no time-out to run out.
    PublishTrackedNotification(std::move(probe), kHangGuardMs);
    ASSERT_TRUE(Eventually([&] { return held->GetPendingCount() == 0; }, kHangGuardMs)) << "a module did not answer";
  }
  // Whether the navigation processor has published both planes from a solution made at or after
  // the tick, once every module has taken what the last step gave it: the pages that the paging
  // manager loads for the place, and the navigation processor's planes from the step's solution.
  bool SettlePlanes(DWORD tick) {
    WaitUntilQuiet();
    const auto planes = m_planes.Last();
    return planes && planes->HasPlanes() && static_cast<int32_t>(planes->m_nTick - tick) >= 0;
  }

  // What a run-screen information line of the type shows now, as a number ("0+20.000" reads 20).
  static std::string Shown(int type) {
    const auto line = CreateInfoScreenLine(type);
    line->ApplyUnits();
    line->Update();
    return line->GetValue();
  }
  static double ShownNumber(int type) {
    std::string text = Shown(type);
    if (const size_t plus = text.find('+'); plus != std::string::npos) text.erase(plus, 1);
    return text.empty() ? kNoValue : std::stod(text);
  }

  // The simulated paver plays no 2D control box, and without a box on the bus the program has no
  // one to send its deviations to. The test plays one: it claims an address with the box's NAME,
  // at once and on every request for the claim.
  std::vector<SDeviation> Deviations() {
    std::lock_guard<std::mutex> guard(m_deviationLock);
    return m_deviations;
  }

  CDrivenTickClock m_clock{200000};
  std::mutex m_deviationLock;  // the I/O manager's thread sends, the test reads
  std::vector<SDeviation> m_deviations;
  std::unique_ptr<store::CAppSettings> m_pStore;
  CModuleLists m_lists;
  std::shared_ptr<CSimulatedPaver> m_pPaver;
  std::shared_ptr<CIOManager> m_pIOManager;
  CPublishedMessages<C3DSolution> m_solutions;
  CPublishedMessages<CDesignPlaneApproximation> m_planes;
  CPublishedMessages<CNavigationParameters> m_parameters;
  CPublishedMessages<CStationingAndOffset> m_stations;
  // The sample site placed, the modules started and the sample road loaded (configuration change
  // 6 with 0).
  void StartOnTheSampleRoad() {
    ASSERT_EQ(PlaceSampleSite("\\Data"), "\\Data\\Sample Road\\sample-road.JXD");
    StartModules();
    (new CMessage<CLoadDesignMessage>(std::make_shared<const CLoadDesignMessage>(
         "\\Data\\Sample Road\\sample-road.JXD", CLoadDesignMessage::eWithoutHandshake, 6)))
        ->Publish();
    ASSERT_TRUE(Eventually([this] {
      for (const auto& [code, parameter] : EventsAndParams(m_changes))
        if (code == 6) return parameter == 0;
      return false;
    })) << "configuration change 6 with 0";
  }

  CPublishedMessages<CBestElementResult> m_searches;
  CPublishedMessages<CConfigurationChangeMessage> m_changes;
};

TEST_F(SimulatedPavingRunTest, AtTheCheckPointsTheScreedErrorsSlopeStationAndOffsetAgreeWithTheScript) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSampleRoad());

  // Where the left screed end stands from the target while the paver drives along the road.
  PlaceOnSampleRoad(*m_pPaver);
  m_pPaver->Drive(kRoadAzimuthDegrees * M_PI / 180, 1.0);
  const DWORD placed = m_clock.Now();
  bool planes = false;
  for (int i = 0; i < 30 && !planes; ++i) {
    Step();
    planes = i >= 7 && SettlePlanes(placed);
  }
  ASSERT_TRUE(planes) << "no design planes under the paver on the road";
  AwaitSearchSince(m_searches.Count(), 10);
  StepAndSettle();
  const C3DSolution first = *m_solutions.Last();
  const C3DCoord target = m_pPaver->GetGenerator().GetPoint1();
  const C3DCoord end = first.m_points[CPaverSensorSet::eLeftEnd];
  const C3DCoord lead{end.x - target.x, end.y - target.y, end.z - target.z};

  const double above = 0.025;  // the screed end 25 mm over the design
  for (const SCheck& c : ReadChecks()) {
    SCOPED_TRACE(::testing::Message() << "station " << c.station << " offset " << c.offset);
    DriveOnto(c, lead, above, 6);
    const C3DCoord at = m_solutions.Last()->m_points[CPaverSensorSet::eLeftEnd];
    ASSERT_NEAR(at.x, c.east, 1e-3);
    ASSERT_NEAR(at.y, c.north, 1e-3);
    // The screed lies level (no roll): its right end stands above the design by the crossfall
    // over the screed's width as well.
    const C3DCoord right = m_solutions.Last()->m_points[CPaverSensorSet::eRightEnd];
    const double width = std::hypot(right.x - at.x, right.y - at.y);
    // The run screen's items, each to its last digit: station, MA offset and the screed-tip
    // errors in mm, the slopes in 0.01 %.
    EXPECT_NEAR(ShownNumber(eStationLine), c.station, 0.0005);
    EXPECT_NEAR(ShownNumber(eCenterlineOffsetLine), c.offset, 0.0005);
    EXPECT_NEAR(ShownNumber(eLeftRaiseLowerLine), above, 0.0005 + 1e-9);
    EXPECT_NEAR(ShownNumber(eRightRaiseLowerLine), above - c.crossSlope / 100 * width, 0.0015);
    // The slope lines show the size of the slope, its sense by their arrow.
    EXPECT_NEAR(ShownNumber(eDesignCrossSlopeLine), std::fabs(c.crossSlope), 0.005 + 1e-9);
    const auto design = CreateInfoScreenLine(eDesignCrossSlopeLine);
    design->ApplyUnits();
    EXPECT_NEAR(dynamic_cast<CGenericSlopeLine&>(*design).GetSlope() * 100, c.crossSlope, 0.005);
    EXPECT_NEAR(ShownNumber(eCrossSlopeLine), 0.0, 0.005 + 1e-9);
  }

  // On guidance the 2D control box is sent deviations.
  ASSERT_TRUE(Eventually([this] { return !Deviations().empty(); })) << "no deviation sent on guidance";

  // Paused, no reading comes: within 2 s the solutions and the guidance stop, the run screen's
  // items have no value (an empty value is drawn as "N/A") and every drive of the 2D control
  // boxes is sent as "no value", and nothing else after that.
  m_pPaver->SetPaused(true);
  const DWORD paused = m_clock.Now();
  const size_t solutions = m_solutions.Count(), guidance = m_parameters.Count();
  auto stoppedAt = [this](size_t from) {
    const std::vector<SDeviation> sent = Deviations();
    for (size_t i = from; i < sent.size(); ++i)
      if (sent[i].HasNoValues()) return static_cast<int>(i);
    return -1;
  };
  const size_t before = Deviations().size();
  for (int i = 0; i < 30; ++i) Step();
  const int stopped = stoppedAt(before);
  EXPECT_EQ(m_solutions.Count(), solutions);
  EXPECT_EQ(m_parameters.Count(), guidance);
  for (int type :
       {eStationLine, eCenterlineOffsetLine, eLeftRaiseLowerLine, eRightRaiseLowerLine, eDesignCrossSlopeLine})
    EXPECT_EQ(Shown(type), "") << type;
  ASSERT_GE(stopped, 0) << "no deviation without values sent after the pause";
  const std::vector<SDeviation> sent = Deviations();
  EXPECT_LE(sent[stopped].m_dwTick - paused, 2000u);
  EXPECT_GT(sent.size(), static_cast<size_t>(stopped) + 5) << "the time-out goes on sending";
  for (size_t i = stopped; i < sent.size(); ++i)
    EXPECT_TRUE(sent[i].HasNoValues()) << "deviation " << i << " at " << sent[i].m_dwTick - paused
                                       << " ms: " << sent[i].m_anValues[0] << " " << sent[i].m_anValues[1] << " "
                                       << sent[i].m_anValues[2];
}

// The simulated paver as the simulated start runs it: on its design, creeping up the road's first
// grade and on at the speed it is driven over the crest. Its screed stays on the design the
// program guides to, so the raise figures of both screed ends stay within a few millimetres over
// minutes of driving, and the cross slope it reports is the design's.
TEST_F(SimulatedPavingRunTest, OnItsDesignTheScreedStaysOnTheRoadAndTheRaiseFiguresStaySmall) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSampleRoad());
  RunOnSampleRoad(*m_pPaver);
  const DWORD placed = m_clock.Now();
  bool planes = false;
  for (int i = 0; i < 50 && !planes; ++i) {
    Step();
    planes = i >= 7 && SettlePlanes(placed);
  }
  ASSERT_TRUE(planes) << "no design planes under the paver on the road";

  // Three minutes at the start's creep, then three at 1 m/s, over the crest curve from station
  // 90 on: a screed held at one height would be 0.25 m under the design after the first minute.
  constexpr double kBound = 0.003;
  double worst[2] = {0, 0};
  double lastStation = 0;
  for (int minute = 0; minute < 6; ++minute) {
    if (minute == 3) m_pPaver->Drive(kRoadAzimuthDegrees * M_PI / 180, 1.0);
    for (int i = 0; i < 600; ++i) {
      Step();
      if (i % 50 != 49) continue;
      WaitUntilQuiet();
      const double left = ShownNumber(eLeftRaiseLowerLine), right = ShownNumber(eRightRaiseLowerLine);
      ASSERT_NE(left, kNoValue) << "minute " << minute << " step " << i;
      ASSERT_NE(right, kNoValue) << "minute " << minute << " step " << i;
      worst[0] = std::max(worst[0], std::fabs(left));
      worst[1] = std::max(worst[1], std::fabs(right));
      lastStation = ShownNumber(eStationLine);
    }
  }
  std::printf("raise figures over six minutes: largest %.4f m left, %.4f m right; to station %.1f\n", worst[0],
              worst[1], lastStation);
  EXPECT_LE(worst[0], kBound);
  EXPECT_LE(worst[1], kBound);
  EXPECT_GT(lastStation, 200.0) << "the paver did not come over the crest";
  // The screed lies across the road as the road does (2 % falling to the right).
  EXPECT_NEAR(m_pPaver->GetScreedSlope(), -0.02, 1e-4);
}

// The closed loop on bad input: the I/O manager on the simulated paver's buses, with a level
// design plane 25 mm under the screed's cross-slope point and the simulated paver's 2D control box,
// engaged as the operator does (manual, then automatic). One input at a time goes
// bad; each row names the limit within which the box gets "no value" for the elevation, checks
// that nothing else follows while the fault lasts, and what comes back once it clears.
class SimulatedPavingFaultTest : public SimulatedPavingRunTest {
 protected:
  static constexpr double kAboveDesign = 0.025;

  bool BoxConnected() const {
    for (const auto& info : m_connections.All())
      if (info->m_nSystemDevice >= COstremControlSystemInterface::kSingleBox &&
          info->m_nSystemDevice <= COstremControlSystemInterface::kRightBox &&
          info->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected)
        return true;
    return false;
  }
  // One step of the paver, its box reporting the switches as the test has set them, with a fresh
  // design plane, in step with the I/O manager (Step).
  void FaultStep() {
    Step([this](DWORD now) {
      if (const auto solution = m_solutions.Last(); solution && m_dDesignZ != kNoValue) {
        auto planes = std::make_shared<CDesignPlaneApproximation>();
        planes->m_nTick = now;
        planes->m_nStatus = CDesignPlaneApproximation::eBothPlanes;
        const C3DCoord& at = solution->m_points[CPaverPositioningEngine::kCrossSlopeAtMast];
        planes->m_firstPoint = planes->m_secondPoint = {at.x, at.y, m_dDesignZ};
        planes->m_firstNormal = planes->m_secondNormal = {0, 0, 1};
        (new CMessage<CDesignPlaneApproximation>(std::shared_ptr<const CDesignPlaneApproximation>(planes)))->Publish();
      }
      // The box's status comes last in the step: it wakes the I/O manager, which takes the step's
      // readings with it even when the slope sensor is silent.
      m_pPaver->SetControlBoxAutomatic(m_bAutomatic);
    });
  }
  // The elevation deviation of the last message sent.
  uint16_t LastElevation() {
    const std::vector<SDeviation> sent = Deviations();
    return sent.empty() ? SDeviation::kNoValue : sent.back().m_anValues[0];
  }

  CPublishedMessages<CDeviceHandlerConnectionInfo> m_connections;
  double m_dDesignZ = kNoValue;
  bool m_bAutomatic = false;          // the box's switches
  std::optional<DWORD> m_faultStart;  // the tick of the fault's first step
};

TEST_F(SimulatedPavingFaultTest, EachBadInputSendsNoValueWithinItsLimitAndNothingElseUntilItClears) {
  StartModules(false);
  PlaceOnSampleRoad(*m_pPaver);
  m_pPaver->Drive(kRoadAzimuthDegrees * M_PI / 180, 1.0);
  for (int i = 0; i < 50 && !m_solutions.Last(); ++i) FaultStep();
  ASSERT_NE(m_solutions.Last(), nullptr) << "no solution on the road";
  m_dDesignZ = m_solutions.Last()->m_points[CPaverPositioningEngine::kCrossSlopeAtMast].z - kAboveDesign;
  for (int i = 0; i < 50 && !BoxConnected(); ++i) FaultStep();
  ASSERT_TRUE(BoxConnected());
  // The operator switches the 2D system to manual, then to automatic.
  for (int i = 0; i < 3; ++i) FaultStep();
  m_bAutomatic = true;
  for (int i = 0; i < 3; ++i) FaultStep();
  ASSERT_NEAR(LastElevation(), 32000 + kAboveDesign * 10000, 10) << "engaged, the box is sent the deviation";

  using Fault = std::function<bool(SSimulatedDeviceReport&)>;  // true: the report is bad
  // The step's delay in the I/O manager: the epoch that takes a bad reading, and the time-out
  // epoch that follows an epoch without a solution.
  constexpr DWORD kEpochsMs = 2 * CSimulatedPaver::kStepMs;
  constexpr DWORD kAtOnce = 0;
  struct Row {
    const char* name;
    DWORD limit;         // the code's limit for the fault (ms), kAtOnce for a reading refused as it comes
    bool solutionsStop;  // else the solutions go on and only the elevation is "no value"
    std::function<Fault()> make;
  } rows[] = {
      {"target frozen: its last reading, place and times, again", CPaverSensorSet::kStaleReadingMs, true,
       [] {
         auto frozen = std::make_shared<std::optional<CQYJSensorData>>();
         return [frozen](SSimulatedDeviceReport& r) {
           if (!*frozen) return *frozen = r.m_target, false;
           r.m_target = **frozen;
           return true;
         };
       }},
      {"target 5 m high: a move the paver cannot make", kAtOnce, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_target.m_target.z += 5.0, true; }; }},
      {"target 1 m high: the station on another reflector", kAtOnce, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_target.m_target.z += 1.0, true; }; }},
      {"mast lean of 1e6 rad: the sensor's largest word", kAtOnce, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_dLeanBack = 1e6, true; }; }},
      {"mast lean in of 0.5 rad: beyond the plausible lean", kAtOnce, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_dLeanIn = 0.5, true; }; }},
      {"screed slope frame frozen: its time and data again", CKV855DeviceHandler::kNoDataMs, true,
       [] {
         auto frozen = std::make_shared<std::optional<std::pair<DWORD, uint16_t>>>();
         return [frozen](SSimulatedDeviceReport& r) {
           if (!*frozen) return *frozen = std::make_pair(r.m_dwSlopeTick, r.m_wSlopeWord), false;
           std::tie(r.m_dwSlopeTick, r.m_wSlopeWord) = **frozen;
           return true;
         };
       }},
      {"screed slope frozen: its last word in fresh frames", CPaverSensorSet::kScreedSlopeFrozenMs, true,
       [] {
         auto frozen = std::make_shared<std::optional<uint16_t>>();
         return [frozen](SSimulatedDeviceReport& r) {
           if (!*frozen) return *frozen = r.m_wSlopeWord, false;
           r.m_wSlopeWord = **frozen;
           return true;
         };
       }},
      {"screed slope word 0x7FFF (73 degrees)", kAtOnce, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_wSlopeWord = 0x7FFF, true; }; }},
      {"mast tilt silent", CPaverSensorSet::kStaleReadingMs, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_bTilt = false, true; }; }},
      {"mast tilt frozen: its time and values again", CPaverSensorSet::kStaleReadingMs, true,
       [] {
         auto frozen = std::make_shared<std::optional<SSimulatedDeviceReport>>();
         return [frozen](SSimulatedDeviceReport& r) {
           if (!*frozen) return *frozen = r, false;
           r.m_dwTiltTick = (*frozen)->m_dwTiltTick;
           r.m_dLeanBack = (*frozen)->m_dLeanBack;
           r.m_dLeanIn = (*frozen)->m_dLeanIn;
           return true;
         };
       }},
      {"target silent", kAtOnce, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_bTarget = false, true; }; }},
      {"screed slope sensor silent", CKV855DeviceHandler::kNoDataMs, true,
       [] { return [](SSimulatedDeviceReport& r) { return r.m_bSlope = false, true; }; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_faultStart.reset();
    m_pPaver->SetDeviceFault([this, fault = row.make()](SSimulatedDeviceReport& report) {
      if (fault(report) && !m_faultStart) m_faultStart = m_clock.Now();
    });
    const size_t before = Deviations().size();
    // The fault lasts past its limit and the time that the box is held for after positioning is
    // lost.
    const DWORD lasts = row.limit + kEpochsMs + CPaverControlSystemInterface::kFaultHoldMs + 500;
    for (DWORD t = 0; t < lasts; t += CSimulatedPaver::kStepMs) FaultStep();
    ASSERT_TRUE(m_faultStart);
    const std::vector<SDeviation> fault = Deviations();
    size_t first = before;
    while (first < fault.size() && fault[first].m_anValues[0] != SDeviation::kNoValue) ++first;
    if (first == fault.size()) {
      ADD_FAILURE() << "never \"no value\"";
      m_pPaver->SetDeviceFault(nullptr);
      continue;
    }
    const int measured = static_cast<int32_t>(fault[first].m_dwTick - *m_faultStart);
    std::printf("%-58s limit %4u ms: no value after %4d ms\n", row.name, static_cast<unsigned>(row.limit), measured);
    EXPECT_LE(measured, static_cast<int>(row.limit + kEpochsMs));
    for (size_t i = first; i < fault.size(); ++i) {
      EXPECT_EQ(fault[i].m_anValues[0], SDeviation::kNoValue) << "a drive after \"no value\" at " << i;
      if (row.solutionsStop) {
        EXPECT_TRUE(fault[i].HasNoValues()) << i;
      }
    }

    // The fault clears. Where the solutions stopped for longer than the hold, the box stays at
    // "no value" until the operator switches it to manual; otherwise the deviation comes back.
    m_pPaver->SetDeviceFault(nullptr);
    const size_t cleared = Deviations().size();
    for (int i = 0; i < 10; ++i) FaultStep();
    const std::vector<SDeviation> after = Deviations();
    ASSERT_GT(after.size(), cleared);
    if (row.solutionsStop) {
      for (size_t i = cleared; i < after.size(); ++i)
        EXPECT_EQ(after[i].m_anValues[0], SDeviation::kNoValue) << "re-engaged by itself at " << i;
    } else {
      EXPECT_NEAR(after.back().m_anValues[0], 32000 + kAboveDesign * 10000, 10) << "the deviation comes back";
    }
    m_bAutomatic = false;
    for (int i = 0; i < 3; ++i) FaultStep();
    EXPECT_NEAR(LastElevation(), 32000 + kAboveDesign * 10000, 10) << "in manual the deviation is sent again";
    m_bAutomatic = true;
    for (int i = 0; i < 3; ++i) FaultStep();
    EXPECT_NEAR(LastElevation(), 32000 + kAboveDesign * 10000, 10) << "and in automatic";
  }
}

}  // namespace
}  // namespace kavren::simulation
