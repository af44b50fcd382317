// The 3D bench dialog against the dozer's own manager on the training machine's GNSS receivers:
// the receivers' frames carry the antennas from the blade's pose, the manager computes the machine
// position and runs the bench on its cycle.
//
// Laser-augmented dozer: a laser receiver on the left mast sees two laser planes. The bench finds
// both planes and answers 25; the operator's choice re-benches at that strike, which the manager
// accepts, so the entered elevation stays the bench height. Esc in the choice leaves the bench
// height as it was, and an empty edit clears the bench.
//
// GNSS-only dozer: the minute's measurement moves the progress bar with the manager's progress
// answers and ends with the bench height adjustment stored; Esc in the progress cancels it, after
// which the manager answers nothing more and nothing is stored.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/control/GNC3DBench.h"
#include "Kelvor/control/GNCManager3DBenching.h"
#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/control/testing/DozerBusLoop.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "Kelvor/control/testing/PlantLoopModule.h"
#include "Kelvor/control/testing/TrainingReceiverPlant.h"
#include "Kelvor/dialogs/bench/SelectLaserStrikeDialog.h"
#include "Kelvor/dialogs/bench/ThreeDBenchDialog.h"
#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/LatestMessageStore.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/framework/Request.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "devices/sensors/LiftSensorData.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace bench {
namespace {

using testing_dozer::CDozerPlant;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CKept = KeepLatestMessage::CLatestStore<
    SubscribeMessage::LatestList<CDesignPlaneParameters, CVerticalGuidanceParameters, CMachinePosition>::type>;

constexpr int kRealTimeLimitMs = 60000;
// The two laser planes the receiver sees, far enough apart to be told apart.
constexpr double kLowerPlane = 1.50;
constexpr double kUpperPlane = 1.65;

class ThreeDBenchTrainingLoopTest : public ::testing::Test, public testing_dozer::CDozerManagerBench {
 public:
  using CReceivers = testing_dozer::CTrainingReceiverPlant<CDozerPlant>;
  using CLoopModule = testing_dozer::CPlantLoopModule<CReceivers>;

  explicit ThreeDBenchTrainingLoopTest(bool laser = true) : CDozerManagerBench(23), m_bLaser(laser) {}

  void SetUp() override {
    m_fakes.Machine().m_b3DSystem = true;
    m_fakes.Machine().m_nMastSensorType = 1;
    namespace d = regid::Dimensions;
    for (const CRegEntryID* id : {&d::LeftMastTopHeightAboveBolts_n[0], &d::RightMastTopHeightAboveBolts_n[0]})
      WriteDouble(ESection::eDimensions, *id, 2.0, eLogNever);
    for (const CRegEntryID* id :
         {&d::LeftAntennaBackFromCuttingEdgeBolts_n[0], &d::RightAntennaBackFromCuttingEdgeBolts_n[0]})
      WriteDouble(ESection::eDimensions, *id, 0.2, eLogNever);
    if (m_bLaser) m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
    SetGNSSReceiverMachineFacts([] {
      CGNSSReceiverMachineFacts facts;
      facts.m_bTwoGNSSReceivers = true;
      facts.m_nMasterReceiverMount = 1;
      facts.m_bAssumedPresent = true;
      return facts;
    });
    testing_dozer::RegisterDeviceRecords({});
    CalibrateAndEngageBothValves();
    // Automatics are not offered for the bench: the guidance set-up stays as it is.
    m_services->m_uValves = 0;
    SetMachineDeviceServices(m_services);
    RecreateMachine();
    StartLoop();
  }
  void TearDown() override {
    WaitOutMessages();
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    SetGNCDeviceManagerFactory(nullptr);
    SetGNSSReceiverMachineFacts(nullptr);
    SetMachineDeviceServices(nullptr);
    CKept::ClearRecords();
    DeleteMachine();
  }

  // The laser-augmented dozer standing on grade with its receivers connected.
  void StartLoop() {
    m_plant.emplace(m_module);
    m_pLoop = std::make_unique<CIOManagerGNC>(m_pPort, false, 64,
                                              [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); });
    m_pLoop->SetDeviceSetUp([](CInnerManager& set) {
      auto* devices = AsGNCDevices(static_cast<CIOManagerGNC&>(set).GetDeviceManager());
      ASSERT_NE(devices, nullptr);
      EXPECT_EQ(devices->AddTrainingGNSSReceivers(true, 1, 2, 1000), 2);
    });
    m_pLoop->Start();
    const std::string name = m_pLoop->GetGNCManager() ? m_pLoop->GetGNCManager()->GetClassName() : "none";
    ASSERT_NE(Manager(), nullptr) << name;
    ASSERT_EQ(Laser() != nullptr, m_bLaser) << name;
    if (m_bLaser) {
      ASSERT_FALSE(Laser()->IsLaserOnRightMast());
    }
    Controls().Allow(5, 5);
    Manager()->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(26), 0}));
    const auto& actuators = Manager()->GetBladeSet().m_vecActuators;
    ASSERT_GE(actuators.size(), 2u);
    m_plant->SetValves(actuators[0], actuators[1]);
    m_pReceivers = std::make_unique<CReceivers>(*m_plant, *m_pLoop, *m_pPort);
    m_pReceivers->m_dSpeed = 0.0;
    m_planeOrigin = m_pReceivers->Origin();
    m_pReceivers->PlaceAntennas(Manager()->GetBladeSet(), Manager()->GetLeftSlot().m_nSensorId,
                                Manager()->GetRightSlot().m_nSensorId);
    m_pModule = std::make_unique<CLoopModule>(m_clock, *m_pReceivers, *m_pLoop);
    if (!m_bLaser) {
      Run(3000);
      ASSERT_NE(m_positions.Last(), nullptr) << "no machine position";
      return;
    }
    auto connected = std::make_shared<CDeviceHandlerConnectionInfo>();
    connected->m_nSystemDevice = CLaserAugmentationCalculator::kLaserReceiverKind;
    connected->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
    Laser()->ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(connected));
    Run(3000);
    ASSERT_NE(m_positions.Last(), nullptr) << "no machine position";
  }

  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  CGNCManager_Dozer_3D* Manager() { return dynamic_cast<CGNCManager_Dozer_3D*>(m_pLoop->GetGNCManager()); }
  CGNCManager_Dozer_3D_Laser* Laser() { return dynamic_cast<CGNCManager_Dozer_3D_Laser*>(m_pLoop->GetGNCManager()); }
  testing_dozer::CRecordingControls& Controls() {
    return *dynamic_cast<testing_dozer::CRecordingControls*>(m_pLoop->GetControls());
  }
  // Epochs of the I/O manager thread: navigation's plane, on the laser-augmented dozer the laser
  // receiver's strikes (two of each plane an epoch), and the receivers' frames.
  void Run(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) {
      const DWORD now = GetCurrentTickCount();
      auto plane = std::make_shared<CDesignPlaneParameters>(now);
      plane->m_nResult = 1;
      plane->m_point = m_planeOrigin;
      plane->m_normal = {0, 0, 1};
      (new CMessage<CDesignPlaneParameters>(std::shared_ptr<const CDesignPlaneParameters>(plane)))->Publish();
      (new CMessage<CHorizontalGuidanceParameters>(std::make_shared<const CHorizontalGuidanceParameters>(now, 0.05, 0)))
          ->Publish();
      if (m_bLaser) {
        for (double height : {kLowerPlane, kUpperPlane, kLowerPlane, kUpperPlane})
          AsGNCDevices(m_pLoop->GetDeviceManager())
              ->Sinks()
              .LeftLaser.OnData(CLiftSensorData(48, height, 1e308, 0, now));
      }
      m_pLoop->RunEpoch(*m_pModule);
    }
  }
  // The left blade tip's elevation as the manager last published it, to 3 decimals.
  std::string LeftTipElevation() {
    const auto position = m_positions.Last();
    char text[32];
    snprintf(text, sizeof text, "%.3f", position ? Bench3D::BladePointElevation(*position, 48) : 1e308);
    return text;
  }
  // A condition that also runs the loop: the I/O manager thread goes on while the UI waits.
  std::function<bool()> Running(std::function<bool()> condition) {
    return [this, condition] {
      Run(CIOManagerGNC::kWakePeriodMs);
      return condition();
    };
  }
  static CKelvorRegKey& Lasers() { return *GetSectionKey(ESection::eLasers); }
  static C3DBenchDialog* Front() { return CModalScript::FrontPage<C3DBenchDialog>(); }
  static bool StrikeChoiceUp() { return CModalScript::FrontPage<sensors::CSelectLaserStrikeDialog>() != nullptr; }
  CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  INT_PTR RunDialog(std::vector<CScriptStep> steps) {
    // Without a blade pitch sensor the dialog first warns about the mast.
    steps.insert(steps.begin(), {"the mast warning", [] { return CModalScript::IsBoxUp("Warning"); },
                                 [] { CModalScript::Key(VK_RETURN); }});
    CModalScript script(std::move(steps), std::chrono::milliseconds(kRealTimeLimitMs));
    INT_PTR result = 0;
    {
      C3DBenchDialog dialog(m_screen.GetWindow());
      result = dialog.DoModal();
    }
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // The requests the dialog sent and the manager's answers to them (progress left out).
  std::vector<LONG> Answers(const CRequest& request) const {
    std::vector<LONG> codes;
    for (const auto& response : m_responses.All())
      if (response->m_dwRequestId == request.GetId() && response->m_lStatus != 13) codes.push_back(response->m_lStatus);
    return codes;
  }
  // The bench's requests of that kind, in order.
  std::vector<std::shared_ptr<const CRequest>> Sent(LONG kind) const {
    std::vector<std::shared_ptr<const CRequest>> sent;
    for (const auto& request : m_requests.All())
      if (request->GetType() == kind) sent.push_back(request);
    return sent;
  }
  // A "Benching ..." message outlives its dialog until the end of its minimum time.
  void WaitOutMessages() {
    DWORD advanced = 0;
    ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(50);
      advanced += 50;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }

  CKept m_kept;
  testing_dozer::CRecordingValveModule m_module;
  std::optional<CDozerPlant> m_plant;
  std::unique_ptr<CIOManagerGNC> m_pLoop;
  std::unique_ptr<CReceivers> m_pReceivers;
  std::unique_ptr<CLoopModule> m_pModule;
  C3DCoord m_planeOrigin{0, 0, 0};
  CPublishedMessages<CMachinePosition> m_positions;
  CPublishedMessages<CRequest> m_requests;
  CPublishedMessages<CResponse> m_responses;
  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  std::shared_ptr<testing::CBenchDevices> m_services = std::make_shared<testing::CBenchDevices>();
  const CVerticalGuidanceSettings m_guidance{};
  const bool m_bLaser;
};

TEST_F(ThreeDBenchTrainingLoopTest, TwoLaserPlanesAreChosenFromAndTheReBenchAtTheStrikeKeepsTheElevation) {
  std::string entered;
  const INT_PTR result = RunDialog({
      Opened([&] {
        entered = LeftTipElevation();
        Front()->GetEdit().SetWindowText(entered.c_str());
        CModalScript::Key(VK_F5);
        ASSERT_EQ(Sent(48).size(), 1u);
      }),
      {"the strike choice", Running(StrikeChoiceUp), [] { CModalScript::Key(VK_RETURN); }},
      {"the re-bench answered", Running([this] { return Sent(51).size() == 1 && !Answers(*Sent(51)[0]).empty(); }),
       [] {}},
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(Sent(48).size(), 1u);
  EXPECT_EQ(Answers(*Sent(48)[0]), std::vector<LONG>{25});
  ASSERT_EQ(Sent(51).size(), 1u);
  const auto* rebench = dynamic_cast<const C3DReBenchRequest*>(Sent(51)[0].get());
  ASSERT_NE(rebench, nullptr);
  EXPECT_TRUE(std::fabs(rebench->m_dValue - kLowerPlane) < 0.01 || std::fabs(rebench->m_dValue - kUpperPlane) < 0.01)
      << rebench->m_dValue;
  EXPECT_EQ(Answers(*rebench), std::vector<LONG>{0});
  EXPECT_NEAR(m_guidance.GetBenchHeight(), std::stod(entered), 1e-9);
  EXPECT_LT(Lasers().GetCoord(regid::Lasers::BenchPoint).z, 1e308) << "the manager tied the laser plane";

  // Benched again with nothing entered: the operator clears the bench instead.
  const INT_PTR cleared = RunDialog({
      Opened([] {
        Front()->GetEdit().SetWindowText("");
        CModalScript::Key(VK_F5);
      }),
      {"the clear offer", [] { return CModalScript::IsBoxUp(" "); },
       [] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                   "You have not entered a bench elevation. Do you want to clear the bench?");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(cleared, IDOK);
  EXPECT_EQ(Sent(48).size() + Sent(49).size() + Sent(51).size(), 2u) << "clearing sends no request";
  EXPECT_GE(m_guidance.GetBenchHeight(), 1e308);
  EXPECT_EQ(m_guidance.GetBenchHeightAdjustment(), 0.0);
  EXPECT_GE(Lasers().GetCoord(regid::Lasers::BenchPoint).z, 1e308);
  EXPECT_EQ(Lasers().GetDouble(regid::Lasers::ExpectedOffsetFromGPS), 0.0);
}

TEST_F(ThreeDBenchTrainingLoopTest, EscInTheStrikeChoiceSendsNoReBenchAndKeepsTheBenchHeight) {
  store::CChangeSet changes;
  m_guidance.SetBenchHeight(100.0, &changes);
  changes.Commit();
  const INT_PTR result = RunDialog({
      Opened([&] {
        Front()->GetEdit().SetWindowText(LeftTipElevation().c_str());
        CModalScript::Key(VK_F6);
        ASSERT_EQ(Sent(49).size(), 1u);
      }),
      {"the strike choice", Running(StrikeChoiceUp), [] { CModalScript::Key(VK_ESCAPE); }},
      // The key also reaches the bench dialog, which asks before it drops the entry; it stays.
      {"the abandon box", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
      {"back in the dialog", [] { return Front() && !Front()->IsRequestPending(); },
       [&] {
         EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 100.0) << "the cancelled bench keeps nothing";
         Front()->GetEdit().SetWindowText("100.000");
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(Sent(49).size(), 1u);
  EXPECT_EQ(Answers(*Sent(49)[0]), std::vector<LONG>{25});
  EXPECT_TRUE(Sent(52).empty()) << "no re-bench after Esc";
  EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 100.0) << "the cancelled bench keeps nothing";
  EXPECT_GE(Lasers().GetCoord(regid::Lasers::BenchPoint).z, 1e308);
}

// The same dozer with GNSS receivers only: its manager answers the dialog's GNSS measurement.
class ThreeDBenchGNSSLoopTest : public ThreeDBenchTrainingLoopTest {
 public:
  ThreeDBenchGNSSLoopTest() : ThreeDBenchTrainingLoopTest(false) {}

  // The percentages of the manager's progress answers to the request, in order.
  std::vector<DWORD> Progress(const CRequest& request) const {
    std::vector<DWORD> percents;
    for (const auto& response : m_responses.All())
      if (response->m_dwRequestId == request.GetId() && response->m_lStatus == 13)
        if (const auto* progress = dynamic_cast<const CCANProgressResponse*>(response.get()))
          percents.push_back(progress->m_dwProgress);
    return percents;
  }
  static CProgress* Bar() { return CModalScript::FrontPage<CProgress>(); }
  static int BarPosition() {
    CProgress* progress = Bar();
    return progress ? static_cast<int>(
                          ::SendMessage(::GetDlgItem(progress->m_hWnd, CProgress::kBarControl), PBM_GETPOS, 0, 0))
                    : -1;
  }
  // The left tip's elevation with `raise` added, as the operator types it.
  std::string Entered(double raise) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", std::stod(LeftTipElevation()) + raise);
    return text;
  }
};

TEST_F(ThreeDBenchGNSSLoopTest, TheMinuteMeasurementMovesTheBarAndStoresTheBenchHeightAdjustment) {
  std::string entered;
  std::vector<int> bar;
  const INT_PTR result = RunDialog({
      Opened([&] {
        entered = Entered(0.25);
        Front()->GetEdit().SetWindowText(entered.c_str());
        CModalScript::Key(VK_F5);
      }),
      {"the progress bar", [] { return Bar() != nullptr; }, [] {}},
      // The bar as it stands at a few points of the minute.
      {"a quarter", Running([&] { return BarPosition() >= 25; }), [&] { bar.push_back(BarPosition()); }},
      {"a half", Running([&] { return BarPosition() >= 50; }), [&] { bar.push_back(BarPosition()); }},
      {"nearly done", Running([&] { return BarPosition() >= 90; }), [&] { bar.push_back(BarPosition()); }},
      {"the measurement answered", Running([this] { return !Sent(51).empty() && !Answers(*Sent(51)[0]).empty(); }),
       [] {}},
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(Sent(51).size(), 1u);
  const CRequest& request = *Sent(51)[0];
  EXPECT_EQ(request.GetArgument(), 60);
  EXPECT_EQ(dynamic_cast<const C3DReBenchRequest*>(&request), nullptr) << "a measurement, not a re-bench";
  EXPECT_EQ(Answers(request), std::vector<LONG>{0});
  const std::vector<DWORD> progress = Progress(request);
  ASSERT_GE(progress.size(), 90u);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]) << "at " << i;
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_LT(bar[0], bar[1]);
  EXPECT_LT(bar[1], bar[2]);
  EXPECT_NEAR(m_guidance.GetBenchHeight(), std::stod(entered), 1e-9);
  EXPECT_NEAR(m_guidance.GetBenchHeightAdjustment(), 0.25, 0.01) << "the entered height above the measured tip";
  EXPECT_FALSE(Manager()->GetGNSSBench().IsRunning());
}

TEST_F(ThreeDBenchGNSSLoopTest, EscInTheProgressCancelsTheMeasurementAndNothingIsStored) {
  size_t answersAtCancel = 0;
  const INT_PTR result = RunDialog({
      Opened([&] {
        Front()->GetEdit().SetWindowText(Entered(0.25).c_str());
        CModalScript::Key(VK_F6);
      }),
      {"some progress", Running([] { return BarPosition() >= 10; }), [] { CModalScript::Key(VK_ESCAPE); }},
      {"back in the dialog", Running([] { return Bar() == nullptr && Front() && !Front()->IsRequestPending(); }),
       [&] {
         // The manager's own end of the measurement, which the dialog no longer waits for.
         Run(500);
         answersAtCancel = m_responses.All().size();
         // A minute and more: the manager would have answered by now.
         Run(70000);
         CModalScript::Key(VK_ESCAPE);
       }},
      {"the abandon box", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(Sent(52).size(), 1u);
  const CRequest& request = *Sent(52)[0];
  EXPECT_FALSE(Progress(request).empty());
  EXPECT_EQ(Answers(request), std::vector<LONG>{2}) << "the cancel is its one answer";
  EXPECT_EQ(m_responses.All().size(), answersAtCancel) << "answers after the cancel";
  EXPECT_FALSE(Manager()->GetGNSSBench().IsRunning());
  EXPECT_GE(m_guidance.GetBenchHeight(), 1e308) << "the cancelled bench keeps nothing";
  EXPECT_EQ(m_guidance.GetBenchHeightAdjustment(), 0.0);
}

}  // namespace
}  // namespace bench
