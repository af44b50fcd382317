// The 3D managers in a closed loop on the training machine's receivers: the device set-up adds the
// simulated GNSS receivers' handlers to the device assembly, as training mode does, the factory
// makes the manager, the receivers' frames carry the antennas' positions from the plant's blade
// pose, and the engine's commands reach a recording valve module whose drives move the blade.
// Navigation is played by the test: a fresh design plane (rising along the travel, so the blade
// must keep following it) and horizontal guidance every cycle, kept as the program's latest-value
// store keeps them. The 3D dozer and the 3D grader with sideshift settle on the plane and follow
// it; after each fault nothing drives that should not. The KWOBL dozer's own controller drives its
// blade: it gets design data only from fresh input.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Kelvor/control/GNC3DBench.h"
#include "Kelvor/control/GNCManager3DBenching.h"
#include "Kelvor/control/GNCManagerCompactor3D.h"
#include "Kelvor/control/GNCManagerDozer3D.h"
#include "Kelvor/control/GNCManagerDozerKWOBL.h"
#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/control/GNCManagerGrader3D.h"
#include "Kelvor/control/testing/DozerBusLoop.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "Kelvor/control/testing/PlantLoopModule.h"
#include "Kelvor/control/testing/TrainingReceiverPlant.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/VirtualTick.h"
#include "ShellLib/LatestMessageStore.h"
#include "devices/framework/Request.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "gnc/Engine.h"
#include "gnc/OrientationEstimator.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/MachineSections.h"

namespace {

using testing_dozer::CDozerManagerBench;
using testing_dozer::CDozerPlant;
using testing_dozer::CRecordingValveModule;
using testing_grader::CGraderPlant;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CKept = KeepLatestMessage::CLatestStore<
    SubscribeMessage::LatestList<CDesignPlaneParameters, CVerticalGuidanceParameters, CMachinePosition>::type>;

constexpr double kStep = 0.05;
// The plane rises to the north, the way the machine drives, so that the blade must follow it.
constexpr double kGrade = 0.04;
// The lift's deadband (7 mm) and the receivers' millimetre.
constexpr double kSettled = 0.008;
// The grader's lifts at this part of the dozer's speeds.
constexpr double kGraderValveScale = 0.5;
// Following the rising plane the blade lags by up to the deadband and a cycle's rise.
constexpr double kFollowing = 0.012;
// What the operator's lever lifts a blade by in a control cycle (0.3 m/s).
constexpr double kHandLiftPerCycle = 0.03;

// The factory's 3D dozer with a message pool that a test can run dry.
class CPoolDozer3D : public CGNCManager_Dozer_3D {
 public:
  using CGNCManager_Dozer_3D::CGNCManager_Dozer_3D;
  std::shared_ptr<CMachinePosition> CreateMachinePosition(DWORD timeStamp) override {
    return s_bPoolExhausted ? nullptr : CGNCManager_Dozer_3D::CreateMachinePosition(timeStamp);
  }
  static inline bool s_bPoolExhausted = false;
};

// The loop of a 3D machine of the type on the training receivers, with the device records given
// (none but the receivers by default): a dozer blade under a 3D dozer manager, or a grader blade
// under the 3D grader manager.
template <class TPlant, class TManager>
class C3DLoop : public ::testing::Test, public CDozerManagerBench {
 public:
  static constexpr bool kGrader = std::is_same_v<TPlant, CGraderPlant>;
  using CReceivers = testing_dozer::CTrainingReceiverPlant<TPlant>;
  using CLoopModule = testing_dozer::CPlantLoopModule<CReceivers>;

  explicit C3DLoop(int machineType) : CDozerManagerBench(machineType) {}
  void SetUp() override {
    m_fakes.Machine().m_b3DSystem = true;
    if (kGrader) {
      testing_grader::MeasureGrader(m_registry);
    } else {
      // Both masts 2 m high, their antennas 0.2 m behind the cutting-edge bolts.
      namespace d = regid::Dimensions;
      for (const CRegEntryID* id : {&d::LeftMastTopHeightAboveBolts_n[0], &d::RightMastTopHeightAboveBolts_n[0]})
        WriteDouble(ESection::eDimensions, *id, 2.0, eLogNever);
      for (const CRegEntryID* id :
           {&d::LeftAntennaBackFromCuttingEdgeBolts_n[0], &d::RightAntennaBackFromCuttingEdgeBolts_n[0]})
        WriteDouble(ESection::eDimensions, *id, 0.2, eLogNever);
    }
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
    // Training mode starts with its devices assumed present.
    SetGNSSReceiverMachineFacts([this] {
      CGNSSReceiverMachineFacts facts;
      facts.m_bTwoGNSSReceivers = m_bTwoReceivers;
      facts.m_nMasterReceiverMount = 1;
      facts.m_bAssumedPresent = true;
      return facts;
    });
    testing_dozer::RegisterDeviceRecords(m_deviceRecords);
    CalibrateAndEngageBothValves();
    if (kGrader) {
      // Lifts slow enough that one cycle's drive stays inside the deadband (the standing blade
      // settles), and the sideshift too, configured and in automatic with both lifts.
      for (int mask : {4, 1, 2}) PutValveTable(mask, 3, kGraderValveScale);
      // What the machine queries read of the controls without the program's services.
      m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, true);
      m_registry.SetByte(ESection::eControls, regid::Controls::ControlledValves, 7);
      m_controlsFactory.m_abStart[0] = m_controlsFactory.m_abStart[1] = 7;
    }
  }
  void TearDown() override {
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    SetGNCDeviceManagerFactory(nullptr);
    CPoolDozer3D::s_bPoolExhausted = false;
    SetGNSSReceiverMachineFacts(nullptr);
    CKept::ClearRecords();
    DeleteMachine();
  }

  // Starts the loop with the receivers connected, the orientation found and the blade on the
  // plane, then steps it kStep above.
  void Start() {
    if (m_pLoop) m_pLoop->Stop();
    m_pModule.reset();
    m_pReceivers.reset();
    m_pLoop.reset();
    m_module.m_vecRecord.clear();
    if constexpr (kGrader)
      m_plant.emplace(m_module, testing_grader::kValvePivotDistance);
    else
      m_plant.emplace(m_module);
    CKept::ClearRecords();
    m_bNavigating = true;
    m_bOffsets = false;
    m_planeNormal = C3DCoord{0, -m_dGrade, 1} * (1 / std::hypot(m_dGrade, 1.0));
    const int mastSensor = m_bTwoReceivers ? 1 : 2;
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType,
                       static_cast<BYTE>(mastSensor));
    for (const CRegEntryID* id :
         {&regid::MachineApplication::HasBladeCrossSlopeSensor, &regid::MachineApplication::UsingBladeCrossSlopeSensor})
      m_registry.Set(ESection::eMachineApplication, *id, m_bBladeSlopeSensor);
    m_fakes.Machine().m_nMastSensorType = mastSensor;
    ClearOrientationTrack();
    RecreateMachine();
    CPoolDozer3D::s_bPoolExhausted = false;
    m_positions.Clear();
    m_pLoop = std::make_unique<CIOManagerGNC>(m_pPort, false, 64, [](int mode) {
      std::unique_ptr<CGNCManagerFactoryInterface> factory = CGNCManagerBase::GetManagerFactory(mode);
      if (factory && mode == 1 && dynamic_cast<CManagerFactory<CGNCManager_Dozer_3D>*>(factory.get()))
        factory = std::make_unique<CManagerFactory<CPoolDozer3D>>();
      return factory;
    });
    m_pLoop->SetDeviceSetUp([two = m_bTwoReceivers](CInnerManager& set) {
      auto* devices = AsGNCDevices(static_cast<CIOManagerGNC&>(set).GetDeviceManager());
      ASSERT_NE(devices, nullptr);
      EXPECT_EQ(devices->AddTrainingGNSSReceivers(two, 1, 2, 1000), two ? 2 : 1);
    });
    m_pLoop->Start();
    auto* manager = dynamic_cast<TManager*>(m_pLoop->GetGNCManager());
    ASSERT_NE(manager, nullptr) << (m_pLoop->GetGNCManager() ? m_pLoop->GetGNCManager()->GetClassName() : "none");
    Controls().Allow(m_controlsFactory.m_abStart[0], m_controlsFactory.m_abStart[1]);
    UIEvent(26);
    ASSERT_NE(manager->GetEngine(), nullptr) << "dimensions status " << m_pLoop->GetPositionStatus().GetSensorStatus(0);
    ASSERT_TRUE(manager->GetEngine()->IsInitialised());
    const auto& actuators = manager->GetBladeSet().m_vecActuators;
    ASSERT_GE(actuators.size(), 2u);
    m_plant->SetValves(actuators[0], actuators[1]);
    if (m_bBladeSlopeSensor) m_plant->AddAngleSensor(Devices().Sinks().BladeSlope, 50, GetCurrentTickCount());
    // The body climbs the ground under it, and carries the blade up with it as it travels.
    m_plant->m_dSinkSpeed = -m_dStartSpeed * m_dGroundGrade;
    m_pReceivers = std::make_unique<CReceivers>(*m_plant, *m_pLoop, *m_pPort);
    m_pReceivers->m_dSpeed = m_dStartSpeed;
    m_planeOrigin = m_pReceivers->Origin();
    // The KWOBL dozer declares its receiver in a set of its own.
    auto* kwobl = dynamic_cast<CGNCManager_Dozer_KWOBL*>(manager);
    m_pReceivers->PlaceAntennas(kwobl ? kwobl->GetKWOBLSet() : manager->GetBladeSet(),
                                manager->GetLeftSlot().m_nSensorId, manager->GetRightSlot().m_nSensorId);
    ASSERT_TRUE(m_pReceivers->Receiver(0).m_bPresent);
    ASSERT_EQ(m_pReceivers->Receiver(1).m_bPresent, m_bTwoReceivers);
    m_pModule = std::make_unique<CLoopModule>(m_clock, *m_pReceivers, *m_pLoop);
    Run(3000);
    StepOffThePlane();
    m_module.m_vecRecord.clear();
  }
  // The plane's height under the blade's centre.
  double DesignHeight() const { return m_planeOrigin.z + m_dGrade * (m_pReceivers->m_dNorthing - m_planeOrigin.y); }
  double Error() const { return m_plant->Elevation(0.0) - DesignHeight(); }
  void StepOffThePlane() {
    const double above = DesignHeight() + kStep;
    if constexpr (kGrader)
      m_plant->SetBlade(above, above);
    else
      m_plant->SetBlade(above, 0.0);
  }
  // The operator brings the dozer's blade up to kStep above the plane by hand, as fast as the
  // lever lifts it (kHandLiftPerCycle a control cycle), not in a step that no antenna could make.
  void LiftBladeByHandOffThePlane() {
    while (m_plant->Height() + kHandLiftPerCycle < DesignHeight() + kStep) {
      m_plant->SetBlade(m_plant->Height() + kHandLiftPerCycle, m_plant->Slope());
      Run(CIOManagerGNC::kWakePeriodMs);
    }
    StepOffThePlane();
  }
  // The single receiver's heading track survives a restart in the settings: each loop starts
  // without one.
  static void ClearOrientationTrack() {
    store::CKeyID<std::string> track;
    if (!track.Find(store::GetAppSettings(), GNC::COrientationEstimator::kTrackKey)) return;
    store::CChangeSet changes;
    track.SetValue("", &changes);
    changes.Commit();
  }
  void UIEvent(int event) {
    Manager().ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  }
  CGNCDevices& Devices() { return *AsGNCDevices(m_pLoop->GetDeviceManager()); }
  TManager& Manager() { return *dynamic_cast<TManager*>(m_pLoop->GetGNCManager()); }
  testing_dozer::CRecordingControls& Controls() {
    return *dynamic_cast<testing_dozer::CRecordingControls*>(m_pLoop->GetControls());
  }
  // Navigation, every cycle while it runs: the plane, and the horizontal guidance with its
  // sideshift code.
  void Navigate() {
    const DWORD now = GetCurrentTickCount();
    auto plane = std::make_shared<CDesignPlaneParameters>(now);
    plane->m_nResult = 1;
    plane->m_point = m_planeOrigin;
    plane->m_normal = m_planeNormal;
    (new CMessage<CDesignPlaneParameters>(std::shared_ptr<const CDesignPlaneParameters>(plane)))->Publish();
    (new CMessage<CHorizontalGuidanceParameters>(
         std::make_shared<const CHorizontalGuidanceParameters>(now, 0.05, m_dwSideshiftCode)))
        ->Publish();
  }
  // The KWOBL controller's blade offsets: the blade's tips and the middle of its cutting edge 3 m
  // ahead of and 2 m below the antenna, the machine level.
  void SendOffsets() {
    CVZQDynamicOffsets reading;
    reading.m_dwTimeStamp = GetCurrentTickCount();
    reading.m_byEcho = ++m_byEcho;
    reading.m_aVectors = {{{-2.0, 3.0, -2.0}, {2.0, 3.0, -2.0}, {0.0, 3.0, -2.0}, {0.0, 3.2, -1.5}}};
    Devices().Sinks().VZQDynamicOffset.OnData(reading);
  }
  void Run(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) {
      if (m_bNavigating) Navigate();
      if (m_bOffsets) SendOffsets();
      m_pLoop->RunEpoch(*m_pModule);
    }
  }
  using CFault = std::function<void(C3DLoop&)>;
  // The fault comes while the blade follows the rising plane, which takes drives all the time:
  // from the grace on nothing drives.
  // Gives the tick of the fault.
  DWORD ExpectNoDriveAfter(const CFault& fault, DWORD graceMs) {
    Start();
    Run(2500);
    EXPECT_LT(std::fabs(Error()), kFollowing);
    EXPECT_GT(m_module.DrivesSince(GetCurrentTickCount() - 500), 0);
    fault(*this);
    const DWORD at = GetCurrentTickCount();
    Run(std::max<DWORD>(3000, graceMs + 2600));
    EXPECT_EQ(m_module.DrivesSince(at + graceMs), 0);
    EXPECT_FALSE(m_module.AnyValveMoving());
    return at;
  }
  // A bad position while the blade follows the plane: nothing drives after graceMs, and once the
  // fault clears the loop follows the plane again. Gives the time from the fault to the last drive.
  DWORD ExpectHeldThenResumed(const CFault& fault, const CFault& clear, DWORD graceMs) {
    const DWORD at = ExpectNoDriveAfter(fault, graceMs);
    const DWORD neutral = m_module.LastDriveSince(at) - at;
    EXPECT_LE(neutral, graceMs);
    clear(*this);
    const DWORD cleared = GetCurrentTickCount();
    // The blade stood while the machine climbed the plane: the grader's slower lifts take longest
    // to bring it back.
    Run(8000);
    EXPECT_GT(m_module.DrivesSince(cleared), 0);
    EXPECT_LT(RunFollowing(3000), kFollowing);
    return neutral;
  }
  // Runs that long and gives the largest height error of the blade's centre on the way.
  double RunFollowing(DWORD milliseconds) {
    double worst = 0.0;
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) {
      Run(CIOManagerGNC::kWakePeriodMs);
      worst = std::max(worst, std::fabs(Error()));
    }
    return worst;
  }

  CKept m_kept;
  CTraceCapture m_trace;
  CRecordingValveModule m_module;
  std::optional<TPlant> m_plant;
  std::unique_ptr<CIOManagerGNC> m_pLoop;
  std::unique_ptr<CReceivers> m_pReceivers;
  std::unique_ptr<CLoopModule> m_pModule;
  bool m_bNavigating = true;
  bool m_bTwoReceivers = true;
  double m_dStartSpeed = 1.0;
  // The plane's grade to the north, and the grade of the ground the machine drives on.
  double m_dGrade = kGrade;
  double m_dGroundGrade = 0.0;
  // A blade cross-slope sensor beside the antennas.
  bool m_bBladeSlopeSensor = false;
  CPublishedMessages<CMachinePosition> m_positions;
  C3DCoord m_planeNormal{0, -kGrade, 1};
  C3DCoord m_planeOrigin{0, 0, 0};
  DWORD m_dwSideshiftCode = 64003;
  CDeviceSet m_deviceRecords;
  bool m_bOffsets = false;
  BYTE m_byEcho = 0;
};

using C3DDozerLoop = C3DLoop<CDozerPlant, CGNCManager_Dozer_3D>;

class Dozer3DClosedLoopTest : public C3DDozerLoop {
 public:
  Dozer3DClosedLoopTest() : C3DDozerLoop(23) {}
};

TEST_F(Dozer3DClosedLoopTest, TheTwoReceiverDozerSettlesFromAFiveCentimetreStepAndFollowsThePlane) {
  Start();
  Run(3000);
  EXPECT_LT(std::fabs(Error()), kFollowing);
  EXPECT_LT(RunFollowing(5000), kFollowing);
  EXPECT_LT(std::fabs(m_plant->Slope()), 0.004);
  // Following a rising plane takes drives all the way.
  EXPECT_GT(m_module.DrivesSince(GetCurrentTickCount() - 1000), 0);
}

using CFault = C3DDozerLoop::CFault;

// Accuracy code 4095 in both error estimates of the receiver's third position part.
void LoseAccuracy(std::array<CCANFrame, 4>& frames) {
  frames[2].data[4] = 0xFF;
  frames[2].data[5] = 0xFF;
  frames[2].data[6] = 0xFF;
}

// The engine repeats its last command until its cycle is late, then holds (within 400 ms of the
// last fresh input); a plane is dropped 1000 ms after it was sent.
constexpr DWORD kInputGraceMs = 400;
constexpr DWORD kPlaneGraceMs = 1100;

TEST_F(Dozer3DClosedLoopTest, AfterAFaultNothingDrivesThatShouldNot) {
  struct Row {
    const char* name;
    bool twoReceivers;
    CFault fault;
    DWORD graceMs;  // from the fault to the last drive it may still allow
  } rows[] = {
      {"the left receiver falls silent", true, [](C3DDozerLoop& t) { t.m_pReceivers->Receiver(0).m_bSilent = true; },
       kInputGraceMs},
      {"the right receiver falls silent", true, [](C3DDozerLoop& t) { t.m_pReceivers->Receiver(1).m_bSilent = true; },
       kInputGraceMs},
      {"both receivers fall silent", true,
       [](C3DDozerLoop& t) {
         t.m_pReceivers->Receiver(0).m_bSilent = true;
         t.m_pReceivers->Receiver(1).m_bSilent = true;
       },
       kInputGraceMs},
      {"the single receiver falls silent", false, [](C3DDozerLoop& t) { t.m_pReceivers->Receiver(0).m_bSilent = true; },
       kInputGraceMs},
      {"orientation state 1: the single receiver jumps and the machine stands", false,
       [](C3DDozerLoop& t) {
         t.m_pReceivers->m_dEasting += 40.0;
         t.m_pReceivers->m_dSpeed = 0.0;
       },
       kInputGraceMs},
      {"navigation stops sending the plane", true, [](C3DDozerLoop& t) { t.m_bNavigating = false; }, kPlaneGraceMs},
      {"the plane comes with a zero normal", true,
       [](C3DDozerLoop& t) {
         t.m_planeNormal = {0, 0, 0};
       },
       kPlaneGraceMs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_bTwoReceivers = row.twoReceivers;
    ExpectNoDriveAfter(row.fault, row.graceMs);
  }
}

// A receiver's fix quality code in its first position part (1 autonomous, 2 float, 3 fixed) and
// both error estimates of its third part, in mm.
std::function<void(std::array<CCANFrame, 4>&)> Fix(int quality, unsigned estimateMm) {
  const unsigned code = estimateMm > 255 ? (estimateMm + 2300) / 10 : estimateMm;
  return [quality, code](std::array<CCANFrame, 4>& frames) {
    frames[0].data[2] = static_cast<uint8_t>((frames[0].data[2] & 0x87) | quality << 3);
    frames[2].data[4] = frames[2].data[5] = static_cast<uint8_t>(code & 0xFF);
    frames[2].data[6] = static_cast<uint8_t>((code >> 8) << 4 | (code >> 8));
  };
}
constexpr int kAutonomous = 1;
constexpr int kFloat = 2;

// The rows of bad positions that every 3D manager on the receivers answers alike: which receivers
// go bad (bit 0 the left or single one, bit 1 the right one) and how: frozen (the same position
// and time repeated), reporting their antenna's place moved by an offset, or with another fix.
// The limit for every row is the engine's staleness limit (kInputGraceMs) from the first bad
// position, for no bad position goes to the engine.
struct CBadPositionRow {
  const char* name;
  bool twoReceivers;
  int receivers;
  bool frozen;
  C3DCoord offset;
  int quality;  // 0: the receiver's own fix
  unsigned estimateMm;
};

template <class TLoop>
void RunBadPositionTable(TLoop& t, const std::vector<CBadPositionRow>& rows) {
  for (const CBadPositionRow& row : rows) {
    SCOPED_TRACE(row.name);
    t.m_bTwoReceivers = row.twoReceivers;
    const auto apply = [&row](auto& loop, bool on) {
      for (int i = 0; i < 2; ++i) {
        if (!(row.receivers & 1 << i)) continue;
        auto& receiver = loop.m_pReceivers->Receiver(i);
        receiver.m_bFrozen = on && row.frozen;
        receiver.m_offset = on ? row.offset : C3DCoord{0, 0, 0};
        receiver.m_fnSpoil = nullptr;
        if (on && row.quality != 0) receiver.m_fnSpoil = Fix(row.quality, row.estimateMm);
      }
    };
    const DWORD neutral = t.ExpectHeldThenResumed([&apply](auto& loop) { apply(loop, true); },
                                                  [&apply](auto& loop) { apply(loop, false); }, kInputGraceMs);
    ::testing::Test::RecordProperty(std::string("ms to neutral: ") + row.name, static_cast<int>(neutral));
  }
}

const std::vector<CBadPositionRow>& BadPositionRows() {
  static const std::vector<CBadPositionRow> rows = {
      // name, two receivers, which, frozen, offset (m), quality, estimate (mm)
      {"both receivers frozen", true, 3, true, {0, 0, 0}, 0, 0},
      {"the left receiver frozen", true, 1, true, {0, 0, 0}, 0, 0},
      {"the right receiver frozen", true, 2, true, {0, 0, 0}, 0, 0},
      {"the single receiver frozen", false, 1, true, {0, 0, 0}, 0, 0},
      {"both antennas jump 5 m east", true, 3, false, {5, 0, 0}, 0, 0},
      {"both antennas jump 5 m north", true, 3, false, {0, 5, 0}, 0, 0},
      {"the single antenna jumps 5 m east", false, 1, false, {5, 0, 0}, 0, 0},
      {"the right antenna reported 5 m off", true, 2, false, {5, 0, 0}, 0, 0},
      {"the left antenna reported 5 m off", true, 1, false, {0, -5, 0}, 0, 0},
      // Within what the machine travels in an epoch, but not what it rises or sinks by.
      {"both antennas 0.15 m up in one epoch", true, 3, false, {0, 0, 0.15}, 0, 0},
      {"the single antenna 0.15 m down in one epoch", false, 1, false, {0, 0, -0.15}, 0, 0},
      {"float solutions claiming 10 mm", true, 3, false, {0, 0, 0}, kFloat, 10},
      {"float solutions claiming 2.0 m", true, 3, false, {0, 0, 0}, kFloat, 2000},
      {"autonomous solutions claiming 10 mm", true, 3, false, {0, 0, 0}, kAutonomous, 10},
      {"autonomous solutions claiming 2.0 m", true, 3, false, {0, 0, 0}, kAutonomous, 2000},
      {"the right receiver alone float claiming 10 mm", true, 2, false, {0, 0, 0}, kFloat, 10},
      {"the single receiver autonomous claiming 10 mm", false, 1, false, {0, 0, 0}, kAutonomous, 10},
  };
  return rows;
}

TEST_F(Dozer3DClosedLoopTest, AfterABadPositionNothingDrivesUntilItClears) {
  RunBadPositionTable(*this, BadPositionRows());
}

// A valid record of the receiver whose coordinates are not all finite, handed to the manager as
// the receiver's handler hands its records.
void SendNonFinitePosition(C3DDozerLoop& t, const CGNC_3D_System::CReceiverSlot& slot, C3DCoord at) {
  CGPSPositionData d = slot.m_position;
  d.SetTimeStamp(GetCurrentTickCount());
  d.m_dwReceiverTime += 10;
  d.m_position = at;
  t.Manager().OnReceiverPosition(d, t.Manager());
}

// Positions that are stale or no positions at all, though records keep coming: older epochs
// replayed (their receiver time steps back, each a move the machine could have made), and one
// non-finite position before a jump, which must still be held as one.
TEST_F(Dozer3DClosedLoopTest, AfterReplayedOrNonFinitePositionsNothingDrivesUntilTheyClear) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const auto replay = [](int receivers, size_t epochs) {
    return [receivers, epochs](C3DDozerLoop& t) {
      for (int i = 0; i < 2; ++i)
        if (receivers & 1 << i) t.m_pReceivers->Receiver(i).m_nReplayEpochs = epochs;
    };
  };
  const auto nonFiniteThenJump = [](C3DCoord at) {
    return [at](C3DDozerLoop& t) {
      SendNonFinitePosition(t, t.Manager().GetLeftSlot(), at);
      if (t.m_bTwoReceivers) SendNonFinitePosition(t, t.Manager().GetRightSlot(), at);
      for (int i = 0; i < 2; ++i) t.m_pReceivers->Receiver(i).m_offset = {5, 0, 0};
    };
  };
  // Each epoch that many epochs late from now on: a receiver that replays its buffer and goes on
  // from there, or whose output is delayed.
  const auto late = [](int receivers, size_t epochs) {
    return [receivers, epochs](C3DDozerLoop& t) {
      for (int i = 0; i < 2; ++i)
        if (receivers & 1 << i) t.m_pReceivers->Receiver(i).m_nLateEpochs = epochs;
    };
  };
  const auto drift = [](int receiver, C3DCoord perSecond) {
    return [receiver, perSecond](C3DDozerLoop& t) { t.m_pReceivers->Receiver(receiver).m_drift = perSecond; };
  };
  const auto clear = [](C3DDozerLoop& t) {
    for (int i = 0; i < 2; ++i) {
      t.m_pReceivers->Receiver(i).m_nReplayEpochs = 0;
      t.m_pReceivers->Receiver(i).m_nLateEpochs = 0;
      t.m_pReceivers->Receiver(i).m_offset = {0, 0, 0};
      t.m_pReceivers->Receiver(i).m_drift = {0, 0, 0};
    }
  };
  // A receiver drifting 1 cm a second disagrees with the blade slope sensor by the tolerance of the
  // antennas' places (0.2 m across them) after 20 s.
  constexpr DWORD kDriftGraceMs = 20000 + kInputGraceMs;
  // A drifting receiver comes right by fixing again: it loses its fix for an epoch and fixes on
  // the antenna's true place (in one step from its drifted track, a jump to hold, were its fix not
  // lost in between).
  const auto refix = [clear](C3DDozerLoop& t) {
    clear(t);
    for (int i = 0; i < 2; ++i)
      t.m_pReceivers->Receiver(i).m_fnSpoil = [epochs = std::make_shared<int>(1)](std::array<CCANFrame, 4>& frames) {
        if ((*epochs)-- > 0) Fix(kAutonomous, 10)(frames);
      };
  };
  struct Row {
    const char* name;
    bool twoReceivers;
    CFault fault;
    DWORD graceMs = kInputGraceMs;
    bool bladeSlopeSensor = false;
    CFault clear = nullptr;  // the common clear when none
  } rows[] = {
      {"both receivers replay their last second of epochs over and over", true, replay(3, 10)},
      {"the left receiver replays its last second of epochs over and over", true, replay(1, 10)},
      {"the right receiver replays its last half second of epochs over and over", true, replay(2, 5)},
      {"the single receiver replays its last second of epochs over and over", false, replay(1, 10)},
      {"both receivers a second behind, and staying", true, late(3, 10)},
      {"the single receiver a second behind, and staying", false, late(1, 10)},
      {"the left receiver alone a second behind the right", true, late(1, 10)},
      {"the right receiver alone half a second behind the left", true, late(2, 5)},
      {"a NaN northing from both receivers, then both antennas 5 m east", true, nonFiniteThenJump({480000, kNaN, 0})},
      {"an infinite height from the single receiver, then its antenna 5 m east", false,
       nonFiniteThenJump({480000, 6100000, kInfinity})},
      {"the right receiver drifting up 1 cm a second beside a blade slope sensor", true, drift(1, {0, 0, 0.01}),
       kDriftGraceMs, true, refix},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_bTwoReceivers = row.twoReceivers;
    m_bBladeSlopeSensor = row.bladeSlopeSensor;
    const DWORD neutral = ExpectHeldThenResumed(row.fault, row.clear ? row.clear : CFault(clear), row.graceMs);
    RecordProperty(std::string("ms to neutral: ") + row.name, static_cast<int>(neutral));
  }
}

// A real machine's motions, none of them a fault: the blade lifted at its full speed, a 10 % ramp
// climbed at the top speed of these machines (the body carries the blade up with it, 1.25 m/s), a
// turn on the spot. Nothing is held as a jump or as a late position: the blade follows the plane
// through each.
TEST_F(Dozer3DClosedLoopTest, ARealMachinesMotionsAreNoFaultAndTheBladeFollowsThePlaneThroughThem) {
  struct Row {
    const char* name;
    double speed;        // m/s
    double grade;        // of the plane
    double groundGrade;  // of the ground the machine drives on
    double turnRate;     // rad/s
    double designStep;   // m, the plane steps up by at the start (the blade must rise to it)
    bool fullLift;       // the lift must reach its full speed
  } rows[] = {
      {"the blade lifted at its full speed", 1.0, kGrade, 0.0, 0.0, 0.2, true},
      {"a 10 % ramp at the top speed, on ground 0.5 % flatter", CGNC_3D_System::kTopSpeed, 0.10, 0.095, 0.0, 0.0,
       false},
      {"a turn on the spot at 20 degrees a second", 0.0, kGrade, 0.0, 0.35, 0.0, false},
  };
  // The lift's fastest raise in its calibration table.
  const int fullRaise = testing_dozer::ValveTable(3).GetCommand(2, CValveCalibrationData::kRaise);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_dStartSpeed = row.speed;
    m_dGrade = row.grade;
    m_dGroundGrade = row.groundGrade;
    Start();
    m_pReceivers->m_dTurnRate = row.turnRate;
    m_planeOrigin.z += row.designStep;
    const DWORD from = GetCurrentTickCount();
    Run(3000);
    EXPECT_LT(RunFollowing(5000), kFollowing);
    EXPECT_GT(m_module.DrivesSince(GetCurrentTickCount() - 1000), 0);
    if (row.fullLift) {
      EXPECT_EQ(m_module.LargestDriveSince(from, 1), fullRaise);
    }
    EXPECT_FALSE(m_trace.Contains("cannot be a move of the machine"));
    EXPECT_FALSE(m_trace.Contains("positions are late"));
  }
}

// A jump that stays (the receiver really is somewhere else now): once its positions have agreed
// with each other at the new place for the settling time, guidance shows the blade there again,
// while the automatics that the jump dropped wait for the operator to engage them again.
TEST_F(Dozer3DClosedLoopTest, AJumpThatStaysBringsGuidanceBackButTheAutomaticsOnlyWhenEngagedAgain) {
  const auto jumpEast = [](C3DDozerLoop& loop) {
    for (int i = 0; i < 2; ++i) loop.m_pReceivers->Receiver(i).m_offset = {5, 0, 0};
  };
  const DWORD at = ExpectNoDriveAfter(jumpEast, kInputGraceMs);
  // The blade's centre in the last position published since the tick (none: the invalid point).
  const auto bladeSince = [this](DWORD tick) {
    C3DCoord centre = CMachinePosition::kInvalidPoint;
    for (const auto& position : m_positions.All())
      if (static_cast<int32_t>(position->GetTimeStamp() - tick) >= 0) centre = position->CentrePosition;
    return centre;
  };
  Run(at + CGNC_3D_System::kNewPlaceSettleMs - GetCurrentTickCount() - 500);
  EXPECT_EQ(bladeSince(at + kInputGraceMs).x, CMachinePosition::kInvalidPoint.x)
      << "guidance came back before the settling time";
  Run(1500);
  EXPECT_NEAR(bladeSince(GetCurrentTickCount() - 200).x, m_pReceivers->Origin().x + 5.0, 0.5)
      << "no guidance at the new place";
  EXPECT_TRUE(m_trace.Contains("a new track starts there"));
  Run(3000);
  EXPECT_EQ(m_module.DrivesSince(at + kInputGraceMs), 0) << "the automatics came back without the operator";
  EXPECT_EQ(Controls().GetControlsMask(3), 0);
  // The operator brings the blade back near grade by hand (it stood while the machine climbed the
  // plane) and engages again: the blade follows the plane from the new place.
  LiftBladeByHandOffThePlane();
  const DWORD engaged = GetCurrentTickCount();
  Controls().Allow(m_controlsFactory.m_abStart[0], m_controlsFactory.m_abStart[1]);
  UIEvent(26);
  Run(8000);
  EXPECT_GT(m_module.DrivesSince(engaged), 0);
  EXPECT_LT(RunFollowing(3000), kFollowing);
}

// A training-mode jump moves the simulated machine on purpose: the receivers' jump that follows is
// the operator's own move, and the blade follows the plane from the new place. A jump message that
// moves nothing (a design loaded) leaves a jump held.
TEST_F(Dozer3DClosedLoopTest, ATrainingJumpIsTheOperatorsMoveAndTheBladeFollowsFromTheNewPlace) {
  const auto jumpEast = [](C3DDozerLoop& loop) {
    for (int i = 0; i < 2; ++i) loop.m_pReceivers->Receiver(i).m_offset = {5, 0, 0};
  };
  const DWORD at = ExpectNoDriveAfter(jumpEast, kInputGraceMs);
  Manager().ProcessMessage(std::make_shared<const CTrainingModeJumpPosition>(C3DCoord{1e308, 1e308, 1e308}, 3));
  Run(2000);
  EXPECT_EQ(m_module.DrivesSince(at + kInputGraceMs), 0) << "a jump message that moves nothing ends no hold";
  const DWORD moved = GetCurrentTickCount();
  Manager().ProcessMessage(std::make_shared<const CTrainingModeJumpPosition>(C3DCoord{5, 0, 1e308}, 0));
  Run(8000);
  EXPECT_GT(m_module.DrivesSince(moved), 0);
  EXPECT_LT(RunFollowing(3000), kFollowing);
}

// A busy machine can hand the manager the jump message before the last positions of the old
// place: they start the new track there, and the new place that follows is still the operator's
// move, not a jump to hold until a gap (which never comes while positions keep arriving).
TEST_F(Dozer3DClosedLoopTest, ATrainingJumpAnnouncedBeforeTheOldPlacesLastPositionsIsStillTheMove) {
  Start();
  Run(2500);
  ASSERT_LT(std::fabs(Error()), kFollowing);
  Manager().ProcessMessage(std::make_shared<const CTrainingModeJumpPosition>(C3DCoord{5, 0, 1e308}, 0));
  Run(300);
  const DWORD moved = GetCurrentTickCount();
  for (int i = 0; i < 2; ++i) m_pReceivers->Receiver(i).m_offset = {5, 0, 0};
  Run(8000);
  EXPECT_GT(m_module.DrivesSince(moved + 1000), 0) << "the new place was held as a jump";
  EXPECT_LT(RunFollowing(3000), kFollowing);
  EXPECT_TRUE(m_trace.Contains("the machine's new place starts a new track"));
}

// The soil compactor's manager is the 3D dozer's with the compaction sensors added: its blade
// takes the same bad positions the same way.
class Compactor3DClosedLoopTest : public C3DLoop<CDozerPlant, CGNCManager_Compactor_3D> {
 public:
  Compactor3DClosedLoopTest() : C3DLoop(32) {}
};

TEST_F(Compactor3DClosedLoopTest, AfterABadPositionNothingDrivesUntilItClears) {
  RunBadPositionTable(*this, BadPositionRows());
}

TEST_F(Dozer3DClosedLoopTest, OrientationState0ASingleReceiverMachineThatNeverMovedNeverDrives) {
  m_bTwoReceivers = false;
  m_dStartSpeed = 0.0;
  Start();
  Run(3000);
  EXPECT_EQ(m_module.DrivesSince(0), 0);
  EXPECT_EQ(m_pLoop->GetPositionStatus().GetSensorStatus(CGNC_3D_System::kOrientationIndex), 13);
  // Once it moves it finds its heading and steers to the plane.
  m_pReceivers->m_dSpeed = 1.0;
  Run(5000);
  EXPECT_LT(RunFollowing(3000), kFollowing);
}

TEST_F(Dozer3DClosedLoopTest, LostAccuracyReadsLowThenExtendedLowAccuracyForTheControlsState) {
  Start();
  Run(2000);
  ASSERT_EQ(m_pLoop->GetPositionStatus().GetSensorStatus(CGNC_3D_System::kPositioningIndex), 1);
  m_pReceivers->Receiver(0).m_fnSpoil = LoseAccuracy;
  m_pReceivers->Receiver(1).m_fnSpoil = LoseAccuracy;
  Run(200);
  EXPECT_EQ(m_pLoop->GetPositionStatus().GetSensorStatus(CGNC_3D_System::kPositioningIndex), 47);
  Run(3000);
  EXPECT_EQ(m_pLoop->GetPositionStatus().GetSensorStatus(CGNC_3D_System::kPositioningIndex), 48);
}

// Accuracy lost while the blade follows the plane: the status reads 47 "Low Accuracy" (the loop
// rides through it) and then 48 "Extended Low Accuracy", from which on the positions no longer
// reach the engine and its staleness limit stops the drives. When the accuracy returns the status
// reads 1 again and the loop follows the plane as before: the operator's automatics were kept.
TEST_F(Dozer3DClosedLoopTest, ExtendedLowAccuracyStopsTheDrivesWithinTheStalenessLimitAndTheyResumeAfterIt) {
  const auto status = [this] {
    return m_pLoop->GetPositionStatus().GetSensorStatus(CGNC_3D_System::kPositioningIndex);
  };
  Start();
  Run(2500);
  ASSERT_LT(std::fabs(Error()), kFollowing);
  ASSERT_GT(m_module.DrivesSince(GetCurrentTickCount() - 500), 0);
  m_pReceivers->Receiver(0).m_fnSpoil = LoseAccuracy;
  m_pReceivers->Receiver(1).m_fnSpoil = LoseAccuracy;
  for (int i = 0; i < 100 && status() != CGNC_3D_System::kExtendedLowAccuracy; ++i) Run(CIOManagerGNC::kWakePeriodMs);
  ASSERT_EQ(status(), CGNC_3D_System::kExtendedLowAccuracy);
  const DWORD extended = GetCurrentTickCount();
  Run(3000);
  const DWORD neutral = m_module.LastDriveSince(extended) - extended;
  RecordProperty("ms from Extended Low Accuracy to neutral", static_cast<int>(neutral));
  EXPECT_LE(neutral, kInputGraceMs);
  EXPECT_EQ(m_module.DrivesSince(extended + kInputGraceMs), 0);
  EXPECT_FALSE(m_module.AnyValveMoving());
  m_pReceivers->Receiver(0).m_fnSpoil = nullptr;
  m_pReceivers->Receiver(1).m_fnSpoil = nullptr;
  const DWORD restored = GetCurrentTickCount();
  Run(5000);
  EXPECT_EQ(status(), 1);
  EXPECT_GT(m_module.DrivesSince(restored), 0);
  EXPECT_LT(RunFollowing(3000), kFollowing);
}

TEST_F(Dozer3DClosedLoopTest, AnExhaustedMessagePoolPublishesNoPositionWhileTheBladeFollows) {
  Start();
  CPoolDozer3D::s_bPoolExhausted = true;
  m_positions.Clear();
  Run(3000);
  EXPECT_LT(RunFollowing(3000), kFollowing);
  EXPECT_TRUE(m_positions.All().empty());
  CPoolDozer3D::s_bPoolExhausted = false;
  Run(1000);
  EXPECT_FALSE(m_positions.All().empty());
}

TEST_F(Dozer3DClosedLoopTest, OnAMachineTheFixedBaselineTestIsLoggedAndIgnored) {
  m_registry.Set(ESection::eGPS, regid::GPS::GPSFixedBaselineTest, true);
  Start();
  EXPECT_TRUE(m_trace.Contains("GPSFixedBaselineTest is set but ignored"));
  // With the right receiver moved 3 m the blade would be solved rolled and steered off the plane.
  Run(3000);
  EXPECT_LT(RunFollowing(3000), kFollowing);
  EXPECT_LT(std::fabs(m_plant->Slope()), 0.004);
}

// The KWOBL dozer: its own controller drives the blade, from the design data the manager sends it
// for each offsets reading.
class KWOBLClosedLoopTest : public C3DDozerLoop {
 public:
  KWOBLClosedLoopTest() : C3DDozerLoop(38) {
    m_bTwoReceivers = false;
    m_deviceRecords = CDeviceSet{{54, 20, 1, 23}};  // the K7W3 machine controller
  }
  // The design data frames the display sent since the tick.
  std::vector<CCANFrame> DesignDataSince(DWORD tick) const {
    std::vector<CCANFrame> frames;
    for (const CCANFrame& frame : m_pReceivers->m_vecDisplayFrames)
      if (J1939::PgnOf(frame.id) == CK7W3CrelvaneCANDeviceHandler::kDesignDataPgn &&
          static_cast<int32_t>(frame.time - tick) >= 0)
        frames.push_back(frame);
    return frames;
  }
  // The elevation a design data frame carries (mm above -8388.608 m).
  static double Elevation(const CCANFrame& f) {
    return (f.data[1] | f.data[2] << 8 | f.data[3] << 16) / 1000.0 - 8388.608;
  }
};

TEST_F(KWOBLClosedLoopTest, TheControllerGetsThePlaneUnderTheMachineForEachOffsetsReading) {
  Start();
  ASSERT_NE(dynamic_cast<CGNCManager_Dozer_KWOBL*>(&Manager()), nullptr);
  m_bOffsets = true;
  Run(3000);
  const DWORD from = GetCurrentTickCount();
  Run(1000);
  const std::vector<CCANFrame> frames = DesignDataSince(from);
  EXPECT_GE(frames.size(), 9u);
  ASSERT_FALSE(frames.empty());
  // The plane under the machine's centre, as the latest position placed it.
  EXPECT_NEAR(Elevation(frames.back()), DesignHeight(), 0.2);
}

TEST_F(KWOBLClosedLoopTest, NoDesignDataFromAStalePositionOrPlane) {
  struct Row {
    const char* name;
    CFault fault;
    DWORD graceMs;  // the age limit of the input the fault stops
  } rows[] = {
      {"the receiver falls silent", [](C3DDozerLoop& t) { t.m_pReceivers->Receiver(0).m_bSilent = true; }, 600},
      {"navigation stops sending the plane", [](C3DDozerLoop& t) { t.m_bNavigating = false; }, 1100},
      {"the plane comes with a zero normal",
       [](C3DDozerLoop& t) {
         t.m_planeNormal = {0, 0, 0};
       },
       1100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start();
    m_bOffsets = true;
    Run(3000);
    ASSERT_FALSE(DesignDataSince(GetCurrentTickCount() - 200).empty());
    row.fault(*this);
    const DWORD fault = GetCurrentTickCount();
    Run(3000);
    EXPECT_TRUE(DesignDataSince(fault + row.graceMs).empty());
  }
}

// The 3D grader on both training receivers with its sideshift under automatic control.
class Grader3DClosedLoopTest : public C3DLoop<CGraderPlant, CGNCManager_Grader_3D> {
 public:
  Grader3DClosedLoopTest() : C3DLoop(24) {}
  const std::vector<int>& SideshiftCodes() { return Controls().m_vecSideshiftCodes; }
};

TEST_F(Grader3DClosedLoopTest, TheGraderFollowsThePlaneAndTheSideshiftItsGuidance) {
  Start();
  ASSERT_TRUE(IsAutoControlActiveOnOneSideOnly());  // the sideshift controls are on
  Run(3000);
  EXPECT_LT(RunFollowing(5000), kFollowing);
  EXPECT_LT(std::fabs(m_plant->Slope()), 0.004);
  EXPECT_GT(m_module.DrivesSince(GetCurrentTickCount() - 1000), 0);
  // The guidance's code went to the controls once; a new code goes once more.
  EXPECT_EQ(SideshiftCodes(), (std::vector<int>{64003}));
  m_dwSideshiftCode = 64004;
  Run(1000);
  EXPECT_EQ(SideshiftCodes(), (std::vector<int>{64003, 64004}));
}

TEST_F(Grader3DClosedLoopTest, AfterAFaultNothingDrivesThatShouldNot) {
  struct Row {
    const char* name;
    CFault fault;
    DWORD graceMs;
  } rows[] = {
      {"the left receiver falls silent", [](C3DLoop& t) { t.m_pReceivers->Receiver(0).m_bSilent = true; },
       kInputGraceMs},
      {"the right receiver falls silent", [](C3DLoop& t) { t.m_pReceivers->Receiver(1).m_bSilent = true; },
       kInputGraceMs},
      {"the plane comes with a zero normal",
       [](C3DLoop& t) {
         t.m_planeNormal = {0, 0, 0};
       },
       kPlaneGraceMs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectNoDriveAfter(row.fault, row.graceMs);
  }
}

// The grader shares the receivers' path with the dozer: the same bad positions, the same answer.
TEST_F(Grader3DClosedLoopTest, AfterABadPositionNothingDrivesUntilItClears) {
  std::vector<CBadPositionRow> rows;
  for (const CBadPositionRow& row : BadPositionRows())
    if (row.twoReceivers) rows.push_back(row);
  RunBadPositionTable(*this, rows);
}

TEST_F(Grader3DClosedLoopTest, WhenGuidanceStopsTheLiftsHoldAndTheSideshiftIsToldOnce) {
  ExpectNoDriveAfter([](C3DLoop& t) { t.m_bNavigating = false; }, kPlaneGraceMs);
  // 64002: the horizontal guidance is too old; said once, not at every cycle.
  EXPECT_EQ(SideshiftCodes(), (std::vector<int>{64003, 64002}));
}

TEST_F(Grader3DClosedLoopTest, OneLiftInAutoWithTheFocusOppositeTripsOnItsOwnErrorPastTheLimit) {
  WriteDouble(ESection::eControls, regid::Controls::MaximumControlsDeviationA_12May2006, 0.1, eLogNever);
  m_registry.SetByte(ESection::eNavigation, regid::Navigation::BladeFocus, 1);  // the right end
  Start();
  ASSERT_EQ(Manager().GetBladeFocus(), 1);
  Run(2000);
  // The left lift alone in automatic; the left end lifted by hand to 0.3 m above the plane.
  Controls().Allow(7, 4);
  UIEvent(26);
  for (double up = kHandLiftPerCycle; up < 0.3 + 1e-9; up += kHandLiftPerCycle) {
    m_plant->SetBlade(DesignHeight() + up, DesignHeight());
    Run(CIOManagerGNC::kWakePeriodMs);
  }
  const DWORD from = GetCurrentTickCount();
  Run(3000);
  // The focus side's error would read on grade; the side that drives answers to the interlock.
  EXPECT_TRUE(Manager().IsDeviationInterlockActive());
  EXPECT_EQ(m_module.DrivesSince(from + kInputGraceMs), 0);
}

TEST_F(Grader3DClosedLoopTest, OnTheLaserAugmentedGraderAReplacedBenchIsAnswered2AndMovesNothing) {
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
  Start();
  ASSERT_NE(dynamic_cast<CGNCManager_Grader_3D_Laser*>(&Manager()), nullptr) << Manager().GetClassName();
  // The machine benches standing, its blade settled on the plane.
  m_pReceivers->m_dSpeed = 0.0;
  Run(3000);
  ASSERT_LT(std::fabs(Error()), kSettled);
  CPublishedMessages<CResponse> responses;
  const auto answers = [&responses](const CRequest& request) {
    std::vector<LONG> codes;
    for (const auto& response : responses.All())
      if (response->m_dwRequestId == request.GetId() && response->m_lStatus != 13) codes.push_back(response->m_lStatus);
    return codes;
  };
  const DWORD from = GetCurrentTickCount();
  // Benches of 60 s on entered elevations far from the plane's: neither may end here.
  const auto first = std::make_shared<const C3DBenchRequest>(48, 60, DesignHeight() + 1.0);
  Manager().ProcessMessage(std::shared_ptr<const CRequest>(first));
  ASSERT_TRUE(Manager().IsBenchRunning());
  Run(1000);
  const auto second = std::make_shared<const C3DBenchRequest>(48, 60, DesignHeight() - 1.0);
  Manager().ProcessMessage(std::shared_ptr<const CRequest>(second));
  EXPECT_EQ(answers(*first), std::vector<LONG>{2});
  EXPECT_TRUE(answers(*second).empty());
  EXPECT_TRUE(Manager().IsBenchRunning());
  Run(3000);
  // The replaced bench wrote nothing the guidance reads, and nothing drove.
  EXPECT_EQ(CVerticalGuidanceSettings().GetBenchHeight(), 1e308);
  EXPECT_EQ(m_module.DrivesSince(from), 0);
  EXPECT_LT(std::fabs(Error()), kSettled);
}

}  // namespace
