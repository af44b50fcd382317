/*
 * Drives the avoidance-zone module by hand with a driven clock and checks the exact sequence of
 * events, distance records and beeps it produces. A test sends a zone set and then runs turns;
 * each turn moves the clock on 200 ms and runs the module on the test's own thread, so the output
 * is already recorded when the call returns. Beeps come through service callbacks and messages
 * through the bus, yet both end in one list, so their order against each other can be checked. The
 * last test starts a module on its own thread instead and polls for the result.
 */
#include "NavigationEngineLib/avoidance/AvoidanceZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/NearestAvoidZoneDistance.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/testing/Eventually.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Turns metres into the zones' integer units, 10000 to the metre, rounded to the nearest: U(0.5)
// is 5000. The result must fit 32 bits, which limits coordinates to about 214 km either side of 0.
int32_t U(double metres) { return static_cast<int32_t>(std::lround(metres * 10000)); }

// What the module publishes and plays, in order, as one text each: "E56 0" for an event,
// "R2 4.5" for a record (state, distance; "-" for none), "+13" and "-13" for beeps.
class CRecorder : public CMessageTrigger {
 public:
  CRecorder() {
    SubscribeToMessage<CUIEvent>(this);
    SubscribeToMessage<CNearestAvoidZoneDistance>(this);
  }
  // Unsubscribes while the list and the mutex still exist, so that no message reaches a
  // half-destroyed recorder.
  ~CRecorder() override {
    UnsubscribeFromMessage<CUIEvent>(this);
    UnsubscribeFromMessage<CNearestAvoidZoneDistance>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> payload) override {
    Add("E" + std::to_string(int(payload->GetEvent())) + " " + std::to_string(payload->GetParam()));
  }
  void ProcessMessage(std::shared_ptr<const CNearestAvoidZoneDistance> payload) override {
    char text[64];
    // 1e308 is the exact marker of an unknown distance, so == is the right test. Printed with %.1f
    // it would need over 300 digits and be cut off by the 64-byte buffer.
    if (payload->m_dDistance == 1e308)
      std::snprintf(text, sizeof text, "R%d -", payload->m_nState);
    else
      std::snprintf(text, sizeof text, "R%d %.1f", payload->m_nState, payload->m_dDistance);
    Add(text);
    m_pLast = payload;
  }
  // The message handlers and the beep callbacks all end here, and with a running module they can
  // come from another thread, hence the lock.
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
  }
  // The lines since the last call.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Emptying the list under the same lock leaves a line that arrives meanwhile for the next
    // call.
    return std::exchange(m_lines, {});
  }
  bool Has(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
  }
  // The latest record in full, for checks finer than the one decimal of its text; null until a
  // record has arrived.
  std::shared_ptr<const CNearestAvoidZoneDistance> m_pLast;

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

using Lines = std::vector<std::string>;

class AvoidanceZonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAvoidanceDistanceSource([] { return CAvoidanceDistances{5, 1}; });
    CAvoidanceZonesServices services;
    services.m_latestPosition = [this](DWORD maximumAgeMs) -> std::shared_ptr<const CMachinePosition> {
      // An age limit of 0 accepts a position however old; otherwise one exactly as old as the
      // limit is already refused.
      if (!m_pPosition || (maximumAgeMs != 0 && GetCurrentTickCount() - m_dwArrived >= maximumAgeMs)) return nullptr;
      return m_pPosition;
    };
    services.m_startupTimeoutSeconds = [] { return BYTE{10}; };
    services.m_playBeep = [this](int pattern) { m_recorder.Add("+" + std::to_string(pattern)); };
    services.m_stopBeep = [this](int pattern) { m_recorder.Add("-" + std::to_string(pattern)); };
    // Copied before the services are moved into the module, because the running-module test builds
    // a second module from them.
    m_services = services;
    m_pModule = std::make_unique<CAvoidanceZones>(nullptr, std::move(services));
    m_pModule->BeginGraceTime();
  }
  void TearDown() override {
    // The module goes while the recorder and the position, which its callbacks reach through the
    // captured fixture, still exist.
    m_pModule.reset();
    SetAvoidanceDistanceSource(nullptr);
  }

  // Square polygon zones (x0, y0, size in metres), with identifiers from 1.
  static std::shared_ptr<CAvoidanceZoneEntities> Zones(const std::vector<std::array<double, 3>>& squares) {
    auto set = std::make_shared<CAvoidanceZoneEntities>(CIntegerSpace(), 0);
    int32_t id = 1;
    for (const auto& [x0, y0, size] : squares) {
      auto* polygon = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, 0, false));
      // The first corner is repeated to close the ring: {0, 0, 10} gives (0,0), (10,0), (10,10),
      // (0,10), (0,0).
      for (auto [x, y] : {std::pair{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}})
        polygon->AddPoint({U(x), U(y)});
      // The extent depends on the points, so it is updated after the last one is added and before
      // the zone is made.
      polygon->UpdateExtent();
      set->AddZone(new CAvoidanceZoneEntity_2DPolygon(id++, polygon, set->GetIntegerSpace()));
      // The zone goes on using the polygon; what is given up here is the reference from its
      // creation.
      CGraphicalEntity::Release(polygon);
    }
    return set;
  }
  void Send(std::shared_ptr<CAvoidanceZoneEntities> zones) { m_pModule->ProcessMessage(std::move(zones)); }
  // A high-accuracy position with the blade from (x, y - 1) to (x, y + 1), heading north, and a
  // turn of the module 200 ms later.
  void Turn(double x, double y, int horizontal = 4, int vertical = 5) {
    auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
    position->LeftPosition = {x, y - 1, 0};
    position->RightPosition = {x, y + 1, 0};
    position->MachOrientation = 0;
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(horizontal, vertical);
    position->SetStatus(status);
    m_pPosition = position;
    // Stamped before the clock moves, so the module meets the position at an age of 200 ms, and
    // each later turn without a new one adds another 200 ms.
    m_dwArrived = GetCurrentTickCount();
    TurnWithoutPosition();
  }
  void TurnWithoutPosition() {
    m_clock.Advance(200);
    m_pModule->RunTurn();
  }

  CDrivenTickClock m_clock;
  CRecorder m_recorder;
  CAvoidanceZonesServices m_services;
  std::shared_ptr<CMachinePosition> m_pPosition;
  DWORD m_dwArrived = 0;
  std::unique_ptr<CAvoidanceZones> m_pModule;
};

// An empty set is answered within Send by a record with distance 0.0, not the "-" of an unknown
// one. A set with zones gives just its event; its records wait for a turn.
TEST_F(AvoidanceZonesTest, ZoneSetsAnnounceThemselvesAndAnEmptyOneClearsTheRecord) {
  Send(Zones({}));
  EXPECT_EQ((Lines{"E54 0", "R0 0.0"}), m_recorder.Take());
  Send(Zones({{0, 0, 10}}));
  EXPECT_EQ((Lines{"E55 0"}), m_recorder.Take());
  // W 5 m, B 1 m: 1 + 15 + 1 metres.
  EXPECT_EQ(170000, m_pModule->GetSearchRadius());
}

TEST_F(AvoidanceZonesTest, ApproachingAndLeavingAZoneWalksItsStatesWithEventsAndBeeps) {
  Send(Zones({{0, 0, 10}}));
  m_recorder.Take();
  // The blade's nearest point is d west of the zone's west edge (negative inside).
  const struct {
    double d;
    Lines published;
  } steps[] = {
      // Nothing within the search radius: "warning ended" on every turn.
      {30, {"E60 0", "E58 0"}},
      {15.5, {}},
      {14.9, {"E56 0", "R1 14.9"}},
      {4.9, {"R2 4.9", "E57 0", "+12"}},
      {-0.5, {"R4 -0.5", "+13", "E63 1"}},
      // Just left, within the buffer: still counted inside.
      {0.5, {"R3 0.5"}},
      {1.5, {"R2 1.5", "-13", "E64 0"}},
      {5.5, {"R2 5.5"}},
      {6.5, {"R1 6.5", "E58 0"}},
      {15.5, {"R1 15.5"}},
      // The last record of a zone turned clear says so.
      {16.5, {"E56 0", "R0 16.5"}},
      {17.5, {"E58 0"}},
      {20, {"E58 0"}},
  };
  for (const auto& step : steps) {
    Turn(-step.d, 5);
    EXPECT_EQ(step.published, m_recorder.Take()) << "d = " << step.d;
  }
  EXPECT_EQ(0, m_pModule->GetInsideCount());
}

// The zones span x 0 to 10 and 5 to 15. At 2 the first is entered and at 7 both count; at 12 the
// first lies 2 m behind, more than B, and the count falls to 1; at 40 the second is left too.
// Stopping beep 13 any earlier would silence it inside a zone.
TEST_F(AvoidanceZonesTest, OverlappingZonesCountTheInsideAndTheInsideBeepStopsAfterTheLastExit) {
  Send(Zones({{0, 0, 10}, {5, 0, 10}}));
  CTraceCapture trace;
  Turn(-20, 5);
  Turn(2, 5);
  Turn(7, 5);
  Turn(12, 5);
  Turn(40, 5);
  Lines inside;
  // Drops the records, event 60 and the events in the fifties, which leaves entries (63), exits
  // (64) and beeps.
  for (const std::string& line : m_recorder.Take())
    if (line[0] != 'R' && line != "E56 0" && line != "E60 0" && line.substr(0, 2) != "E5") inside.push_back(line);
  // The warning beep sounds once, when the first zone is entered from clear.
  EXPECT_EQ((Lines{"+13", "E63 1", "+12", "+13", "E63 2", "E64 1", "-13", "E64 0"}), inside);
  EXPECT_EQ(2u, trace.Count("Avoidance Zone entered at Position {"));
  EXPECT_EQ(2u, trace.Count("Avoidance Zone exited at Position {"));
}

// With no zone met there is no distance to compare, so the exit has to come from the zone's
// absence; otherwise the count would stay at 1 and beep 13 would go on.
TEST_F(AvoidanceZonesTest, AZoneThatLeavesTheSearchAreaWhileInsideCountsAsLeft) {
  Send(Zones({{0, 0, 10}}));
  Turn(5, 5);
  ASSERT_EQ(1, m_pModule->GetInsideCount());
  m_recorder.Take();
  CTraceCapture trace;
  // Far beyond the search radius: the zone is not met any more.
  Turn(5000, 5);
  EXPECT_EQ((Lines{"E56 0", "R0 -", "-13", "E64 0", "E58 0"}), m_recorder.Take());
  EXPECT_EQ(0, m_pModule->GetInsideCount());
  // The y of 4 is the left end of the blade, one metre below the 5 given to Turn.
  EXPECT_EQ(1u, trace.Count("Avoidance Zone exited at Position {5000(m),4(m)}"));
}

TEST_F(AvoidanceZonesTest, ZonesAreFoundFromOutsideTheBoxAroundThemAll) {
  // A 2 m zone and a machine 10 m west of it: within 3 W, outside the zones' own box.
  Send(Zones({{0, 0, 2}}));
  Turn(-10, 1);
  ASSERT_TRUE(m_recorder.m_pLast);
  // 10 m lies between W (5 m) and 3 W (15 m), hence state 1.
  EXPECT_EQ(1, m_recorder.m_pLast->m_nState);
  EXPECT_DOUBLE_EQ(10, m_recorder.m_pLast->m_dDistance);
}

// The distance is -4.0 and not -5 because the blade reaches from y = 4 to y = 6, so its ends are 4
// m from the nearest edges. The loss is announced once, and later turns repeat just the unknown
// record. After recovery E63 carries 1, which shows that the old inside count was dropped.
TEST_F(AvoidanceZonesTest, LosingThePositionInsideAZoneStopsTheBeepAndResetsTheZonesOnce) {
  Send(Zones({{0, 0, 10}}));
  Turn(5, 5);
  m_recorder.Take();
  TurnWithoutPosition();  // 400 ms old
  TurnWithoutPosition();  // 600 ms: stale
  EXPECT_EQ((Lines{"R4 -4.0", "R0 -", "-13", "+14", "E59 0", "E56 0"}), m_recorder.Take());
  EXPECT_EQ(0, m_pModule->GetInsideCount());
  TurnWithoutPosition();
  EXPECT_EQ((Lines{"R0 -"}), m_recorder.Take());
  // A position that is not high accuracy, or one with a coordinate that is no number, is none.
  Turn(5, 5, 3, 3);
  Turn(std::numeric_limits<double>::quiet_NaN(), 5);
  Turn(5, std::numeric_limits<double>::infinity());
  EXPECT_EQ((Lines{"R0 -", "R0 -", "R0 -"}), m_recorder.Take());
  // Found again: inside once more, counted from 0.
  Turn(5, 5);
  EXPECT_EQ((Lines{"E60 0", "E56 0", "R4 -4.0", "+13", "E63 1", "E57 0", "+12"}), m_recorder.Take());
}

// All of this happens within Send, without a turn: the old zones are closed before E55 announces
// the new set, so the count does not outlive the zones it refers to.
TEST_F(AvoidanceZonesTest, ReplacingTheZonesWhileInsideOneEndsTheInsideAndTheWarning) {
  Send(Zones({{0, 0, 10}}));
  Turn(5, 5);
  m_recorder.Take();
  CTraceCapture trace;
  Send(Zones({{100, 100, 10}}));
  EXPECT_EQ((Lines{"-13", "E64 0", "E58 0", "E55 0"}), m_recorder.Take());
  EXPECT_EQ(1u, trace.Count("Avoidance Zone exited because avoidance zones have been removed"));
  EXPECT_FALSE(m_pModule->IsWarningActive());
}

TEST_F(AvoidanceZonesTest, NoPositionIsReportedDuringTheStartUpGraceTime) {
  Send(Zones({{0, 0, 10}}));
  m_recorder.Take();
  // Fifty turns of 200 ms reach exactly the 10 s timeout and are still silent; the 51st, at 10.2
  // s, reports.
  for (int i = 0; i < 50; ++i) TurnWithoutPosition();  // 10 s
  EXPECT_EQ((Lines{}), m_recorder.Take());
  TurnWithoutPosition();
  EXPECT_EQ((Lines{"R0 -"}), m_recorder.Take());
}

// The same 8 m lies between W and 3 W when W is 5 (state 1) but below W when it is 10 (state 2).
// The message makes the module recompute after the source is swapped, and the radius grows from 17
// m to 30 + 2 = 32 m.
TEST_F(AvoidanceZonesTest, ASettingsChangeRecomputesTheThresholds) {
  Send(Zones({{0, 0, 10}}));
  Turn(-8, 5);
  EXPECT_EQ(1, m_recorder.m_pLast->m_nState);
  SetAvoidanceDistanceSource([] { return CAvoidanceDistances{10, 1}; });
  m_pModule->ProcessMessage(std::make_shared<CConfigurationChange>(
      CConfigurationChange{static_cast<EConfigurationChange>(CAvoidanceZones::kSettingsChange), 0}));
  EXPECT_EQ(320000, m_pModule->GetSearchRadius());
  Turn(-8, 5);
  EXPECT_EQ(2, m_recorder.m_pLast->m_nState);
}

TEST_F(AvoidanceZonesTest, TheRunningModuleTakesZonesFromTheBusAndWatchesEveryPeriod) {
  Turn(-10, 5);  // the position the thread will find
  m_recorder.Take();
  auto module = std::make_shared<CAvoidanceZones>(nullptr, m_services);
  EXPECT_EQ("AvoidanceZones", module->GetThreadName());
  EXPECT_EQ(13u, module->GetThreadNumber());
  ASSERT_TRUE(module->Start());
  ASSERT_TRUE(
      host::testing::Eventually([&] { return WaitForSingleObject(module->GetReadyEvent(), 0) == WAIT_OBJECT_0; }));
  (new CMessage<CAvoidanceZoneEntities>(std::shared_ptr<const CAvoidanceZoneEntities>(Zones({{0, 0, 10}}))))->Publish();
  EXPECT_TRUE(host::testing::Eventually([&] {
    // Renewed at each poll, or the 50 ms steps would age the position past the module's limit
    // while its thread gets going.
    m_dwArrived = GetCurrentTickCount();
    m_clock.Advance(50);
    return m_recorder.Has("R1 10.0");
  }));
  // The thread has to end before the fixture goes, since its services use the fixture's recorder
  // and position.
  EXPECT_TRUE(module->Die(10000));
}

}  // namespace
