// Creation of the threaded modules, and the re-creation of the normal ones after a configuration
// change.

#include <atomic>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/ControlsStateServices.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/KelvorBeeper.h"
#include "Kelvor/app/KelvorMainFrameHost.h"
#include "Kelvor/app/KelvorSystemMonitorModule.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/OfficeLinkSources.h"
#include "Kelvor/app/PositionOutputSources.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/app/TrainingKeys.h"
#include "Kelvor/app/TrainingSampleSite.h"
#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/coverage/CoverageProcessor.h"
#include "Kelvor/coverage/CoverageRenderer.h"
#include "Kelvor/extras/GPSSerialDeviceHandler.h"
#include "Kelvor/extras/QYJSerialDeviceHandler.h"
#include "Kelvor/extras/StreamRecording.h"
#include "Kelvor/extras/TerrainLoggingThread.h"
#include "Kelvor/machine/IOManagerServices.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/navigation/KelvorNavigationProcessor.h"
#include "Kelvor/navigation/KelvorNavigationServices.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/position/CalculatorFactory.h"
#include "Kelvor/position/ProgramBladeControlServices.h"
#include "Kelvor/reporting/PointStoreArtist.h"
#include "Kelvor/reporting/PointStoreProcessor.h"
#include "Kelvor/reporting/ProductionReportingThread.h"
#include "Kelvor/runscreen/LightbarModule.h"
#include "Kelvor/sync/FTPManager.h"
#include "Kelvor/sync/RASManager.h"
#include "Kelvor/sync/USBDataSyncThread.h"
#include "Kelvor/training/CANGeneratorWorker.h"
#include "Kelvor/training/TrainingGNSSReceivers.h"
#include "Kelvor/training/TrainingSettings.h"
#include "Kelvor/training/TrainingTotalStation.h"
#include "Kelvor/training/TrainingUnsimulatedDevices.h"
#include "Kelvor/views/LevelView.h"
#include "Kelvor/views/PlanViewMap.h"
#include "Kelvor/views/SectionViews.h"
#include "Kelvor/web/KelvorWebServer.h"
#include "NavigationEngineLib/avoidance/AvoidanceZones.h"
#include "NavigationEngineLib/guidance/alignmentsearch/AlignmentBackgroundSearchThread.h"
#include "NavigationEngineLib/guidance/search/BackgroundSearchThread.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/linework/LWKReaderThread.h"
#include "NavigationEngineLib/paging/PagingManager.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/ThreadedWorker.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "ShellLib/LatestMessageStore.h"
#include "ShellLib/MessageBoxDetails.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/framework/Request.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "devices/iomanager/KelvorIOManager.h"
#include "devices/iomanager/PlaybackThread.h"
#include "gnc/valvepid/PIDController.h"
#include "host/file/Path.h"
#include "settings/AppSettings.h"
#include "settings/access/ConfigurationFile.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/access/SettingsExport.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/ProgramFacts.h"

namespace {

constexpr int kRecreateModulesChange = 47;
constexpr int kDeviceConfigurationChange = 1;
constexpr UINT kUpdatingTextId = 2355;
constexpr DWORD kReconfigurationMessageMs = 1000;  // the least time the status message is up
constexpr int32_t k3DLineKind = 1;

// The guidance settings of the alignment searches, read from the registry at each call.
CAlignmentSearchSettings MakeAlignmentSearchSettings(CRegistry* registry) {
  CAlignmentSearchSettings settings;
  settings.m_horizontalOffset = [registry] {
    return registry->GetOnlineGuidanceRegKey()->GetDouble(regid::OnlineGuidance::HOffset);
  };
  settings.m_autoSelect = [registry] {
    return registry->GetOnlineGuidanceRegKey()->GetBool(regid::OnlineGuidance::AutoSelectElement);
  };
  settings.m_autoSelectDistance = [registry] {
    return registry->GetOnlineGuidanceRegKey()->GetDouble(regid::OnlineGuidance::AutoSelectDistance);
  };
  settings.m_setElementID = [](LONG id) { SetSelectedElementID(id, 0); };
  settings.m_publishConfigurationChange = [](int change, unsigned int value) {
    using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
    (new CMessage<CChange>(MakePooled<CChange>(CChange{static_cast<EConfigurationChange>(change), value})))->Publish();
  };
  return settings;
}

// The newest machine position from the latest-message store, when at most the age old.
std::shared_ptr<const CMachinePosition> LatestPositionNoOlderThan(DWORD maximumAgeMs) {
  return KeepLatestMessage::GetLatest<CMachinePosition>(maximumAgeMs + 1).Get();
}

bool IsThreeDSystemType(BYTE systemType) { return Is3DSystemType(systemType); }

// The operating-hours counter the system monitor drives, kept in the settings backup folder.
class COperatingHoursCounter final : public COperatingHoursCounterInterface {
 public:
  explicit COperatingHoursCounter(const std::string& folder) : m_monitor(folder) {}
  void Update(int mode) override { m_monitor.Update(mode); }
  void Save() override { m_monitor.Save(); }

 private:
  COperatingHoursMonitor m_monitor;
};

// The machine's answers to the I/O manager, and the program's beeper for the grade and
// laser-catcher events its inner managers receive.
class CKelvorIOManagerServices final : public CMachineIOManagerServices {
 public:
  CKelvorIOManagerServices(CKelvorBeeper* beeper, bool training,
                           std::shared_ptr<const training::CTrainingBladePose> bladePose = nullptr)
      : m_pBeeper(beeper), m_bTraining(training), m_pBladePose(std::move(bladePose)) {}
  // In training mode every inner manager also gets the handlers of the simulated GNSS receivers.
  std::unique_ptr<CIOManagerBase> CreateInnerManager(const CInnerManagerArguments& arguments) override {
    std::unique_ptr<CIOManagerBase> manager = CMachineIOManagerServices::CreateInnerManager(arguments);
    if (auto* inner = dynamic_cast<CInnerManager*>(manager.get()); inner && m_bTraining) {
      inner->SetDeviceSetUp([pose = m_pBladePose](CInnerManager& set) {
        // A machine on a total station carries no receiver: the training bus plays its station.
        if (training::ReadTrainingQYJTotalStation()) {
          training::ReleaseUnsimulatedDevices(set);
          training::AddTrainingBladeSensors(set, pose);
          return;
        }
        const bool two = training::ReadTrainingTwoReceivers();
        // The first receiver's handler follows the function instance it claims (a side or the cab).
        const unsigned masterBits = 1u << training::ReadTrainingFirstReceiverInstance();
        // Under machine control the device assembly takes the receivers in its GNSS roles, so
        // that the blade control manager steers by them.
        auto* gnc = dynamic_cast<CIOManagerGNC*>(&set);
        if (CGNCDevices* devices = gnc ? AsGNCDevices(gnc->GetDeviceManager()) : nullptr) {
          auto master = training::MakeTrainingPositionLog("master");
          auto slave = training::MakeTrainingPositionLog("slave");
          devices->AddTrainingGNSSReceivers(
              two, masterBits, training::kSlaveReceiverInstanceBits, training::kReceiverNoDataTimeoutMs,
              [master, slave](int instance, const CSensorData& record) { (instance == 1 ? master : slave)(record); });
          AppLog(eTraceInfo, "Training mode: the simulated GNSS receivers feed the blade control manager");
        } else {
          training::AddTrainingGNSSReceivers(set, two, masterBits);
        }
        training::ReleaseUnsimulatedDevices(set);
        training::AddTrainingBladeSensors(set, pose);
      });
    }
    return manager;
  }
  // The blade control manager for the machine, guidance method and sensor set configured now.
  std::unique_ptr<CGNCManagerFactoryInterface> CreateGNCManagerFactory(int mode) override {
    return CGNCManagerBase::GetManagerFactory(mode);
  }
  void OnBeeperGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>& event) override {
    if (m_pBeeper) m_pBeeper->OnGradeEvent(event);
  }
  void OnBeeperLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>& event) override {
    if (m_pBeeper) m_pBeeper->OnLaserCatcherEvent(event);
  }

 private:
  CKelvorBeeper* m_pBeeper;
  bool m_bTraining;
  std::shared_ptr<const training::CTrainingBladePose> m_pBladePose;
};

}  // namespace

namespace {
// Whether the I/O manager made last is the training one.
std::atomic<bool> g_bTrainingIOManager{false};
// Whether it plays recordings back (demonstration mode, where the playback thread runs).
std::atomic<bool> g_bPlaybackIOManager{false};
// Whether the training bus plays the machine's total station itself (on the CAN bus): the serial
// station then stays out, so that one machine never has two stations.
std::atomic<bool> g_bTrainingBusPlaysStation{false};

// The serial total station's settings in the program's simulation mode: 1 in training, 3 in
// demonstration mode; in both the program plays the stream, so its targets position the machine.
extras::SQYJSerialSettings ProgramQYJSerialSettings() {
  extras::SQYJSerialSettings s = extras::ReadQYJSerialSettings();
  if (g_bTrainingIOManager)
    s.m_nSimulationMode = 1;
  else if (g_bPlaybackIOManager)
    s.m_nSimulationMode = 3;
  s.m_bTakesPositioningRole = s.m_nSimulationMode != 0;
  return s;
}

// The serial total station's port in the simulation modes. Training: the simulated station
// over the training position generator of the machine type, put at the training start point,
// where the instrument is set up too. Demonstration: the newest total-station recording of the
// playback folder played back; none without one (so that a CAN recording keeps its station) and
// none while the serial line carries CAN.
std::unique_ptr<extras::CGPSBytePort> MakeSimulatedStationPort(int machineType) {
  if (g_bTrainingIOManager) {
    training::CTrainingGeometrySettings geometry = training::ReadTrainingGeometrySettings();
    geometry.m_nMachineType = machineType;
    auto port = std::make_unique<extras::CTrainingTotalStationPort>(
        std::make_unique<training::CPositionGenerator>(training::ReadTrainingSteps(), geometry));
    port->OnJumpPosition(0, training::ReadTrainingStartPoint());
    return port;
  }
  std::string folder;
  if (!g_bPlaybackIOManager || CIOManagerServices().IsSimulatorInput() ||
      !PlaybackFolder(GetDesignFolderName(false), &folder))
    return nullptr;
  const std::string recording = extras::FindQYJPlaybackRecording(folder);
  extras::CQYJPlayer player;
  if (recording.empty() || !player.Load(recording)) return nullptr;
  return std::make_unique<extras::CQYJPlaybackPort>(std::move(player));
}

// The GNSS recording that demonstration mode plays into a serial GNSS handler: only while
// recordings stand in for the machine (never in training, never while the serial line carries
// CAN), for a machine with GNSS positions.
std::string GPSPlaybackRecording() {
  if (!g_bPlaybackIOManager || g_bTrainingIOManager || CIOManagerServices().IsSimulatorInput()) return {};
  const std::shared_ptr<const CMachine> machine = GetMachine();
  if (!machine || !machine->m_bIsGNSSSystem) return {};
  std::string folder;
  if (!PlaybackFolder(GetDesignFolderName(false), &folder)) return {};
  return extras::FindGPSPlaybackRecording(folder);
}
}  // namespace

std::shared_ptr<CThreadedModule> CKelvorApp::CreateSystemMonitorModule() {
  CKelvorSystemMonitorHooks hooks;
  hooks.m_uiThreadTimes = [this](DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta) {
    return GetThreadTimes(kernelTotal, kernelDelta, userTotal, userDelta);
  };
  hooks.m_operatingMode = QueryOperatingMode;
  hooks.m_gnssReceiverCount = [] {
    const std::shared_ptr<const CMachine> machine = GetMachine();
    if (!machine || !machine->m_bIsGNSSSystem2) return 0;
    return machine->m_bIsDualGNSS ? 2 : 1;
  };
  hooks.m_backupSettings = [] { BackupKelvorRegistry(); };
  hooks.m_saveConfigurationFile = [](const std::string& path, bool operatorSettings) {
    return SaveConfigurationFile(path, operatorSettings);
  };
  hooks.m_exportSettingsXml = [](const std::string& path) { return ExportSettingsXml(store::GetAppSettings(), path); };
  hooks.m_diagnosticsText = [] { return WriteDiagnosticsText(); };
  hooks.m_makeTerrainLogging = [start = m_threadedModules.GetStartEvent()]() -> std::unique_ptr<CThreadedModule> {
    return std::make_unique<extras::CTerrainLoggingThread>(
        start, host::MapPath(GetRootFolder()), [](extras::ETerrainMessage message, int, int mode) {
          PublishMessageBoxDetails(" ", extras::TerrainMessageText(message, mode), "Press OK to continue.", 0, false,
                                   false);
        });
  };
  return std::make_shared<CKelvorSystemMonitorModule>(m_threadedModules.GetStartEvent(), GetRootFolder(),
                                                      std::make_unique<COperatingHoursCounter>(GetPersistFolder()),
                                                      std::move(hooks));
}

bool CKelvorApp::IsTrainingMode() const {
  return m_pCommandLine && m_pCommandLine->m_nSimMachine != 0 && m_pCommandLine->m_strServer.empty();
}

std::shared_ptr<CThreadedModule> CKelvorApp::CreateIOManager() {
  const bool training = IsTrainingMode();
  CIOManager::CPortFactory factory;
  if (UsesTrainingCANPort())
    factory = [](const HW::CCANPortDescription&) { return std::make_shared<training::CTrainingModeCANPort>(); };
  if (training) m_pTrainingBladePose = std::make_shared<training::CTrainingBladePose>();
  m_pIOManager = std::make_shared<CIOManager>(
      std::make_shared<CKelvorIOManagerServices>(m_pBeeper.get(), training, m_pTrainingBladePose), std::move(factory));
  SetMachineDeviceServices(std::make_shared<CIOManagerDeviceServices>());
  // The I/O manager builds the blade machines' position calculators and their device sets.
  RegisterPositionCalculatorFactory([](int pattern) { PlayProgramBeep(pattern); });
  // The serial total station, at every start that the machine configuration asks for it: on its
  // line, on the simulated station in training (only where the training bus does not play the
  // station itself), on its newest recording in demonstration mode (registered once per process:
  // the factory reads the configuration and the mode when the inner manager starts).
  g_bTrainingIOManager = training;
  g_bTrainingBusPlaysStation = false;
  static const bool serialTotalStation = [] {
    AddSerialHandlerFactory(extras::MakeQYJSerialHandlerFactory(
        [] {
          return !(g_bTrainingIOManager && g_bTrainingBusPlaysStation) && extras::IsQYJSerialTotalStationConfigured();
        },
        ProgramQYJSerialSettings, extras::QYJSerialSettingsHooks(), MakeSimulatedStationPort));
    return true;
  }();
  (void)serialTotalStation;
  // The serial GNSS receiver: played back from the latest GNSS recording in demonstration mode.
  g_bPlaybackIOManager = m_bDemonstrationMode == 1;
  static const bool serialGNSS = [] {
    AddSerialHandlerFactory([](int machineType) {
      return extras::MakeGPSPlaybackHandlerFactory(GPSPlaybackRecording,
                                                   extras::ReadGPSSerialSettings(machineType, GetRootFolder()),
                                                   extras::SGPSSerialHooks{})(machineType);
    });
    return true;
  }();
  (void)serialGNSS;
  if (training) {
    // A position calculator appends its own device set after the training set-up has run: the
    // devices of that set that nothing plays are released once it is built.
    SetPositionCalculatorFactory(
        [build = GetPositionCalculatorFactory(), pose = m_pTrainingBladePose](int machineType, CInnerManager& manager) {
          auto calculator = build ? build(machineType, manager) : nullptr;
          training::ReleaseUnsimulatedDevices(manager);
          training::AddTrainingBladeSensors(manager, pose);
          return calculator;
        });
  }
  // Their lift, tilt and sideshift controllers; the debug frames and the developer's override of
  // a calibration file's valve module follow the access codes.
  CValvePIDServices valveServices;
  valveServices.debugFramesEnabled = [] { return IsCANDebugMessagesEnabled(); };
  valveServices.developerAccessOpen = [] { return ReadDeveloperMenuEnabled(); };
  valveServices.autoControlsState = [](int selector) { return QueryControlsState(selector); };
  RegisterValvePIDControllers(std::move(valveServices));
  RegisterControlsStateAndValveCalibration();
  // The machine-control I/O manager builds its control-system devices through the assembly.
  RegisterGNCDevices();
  // The blade control managers' beeps, and the debug frames the service setting allows.
  CGNCManagerServices managerServices;
  managerServices.beep = [](int pattern) { PlayProgramBeep(pattern); };
  managerServices.debugFramesEnabled = [] { return IsCANDebugMessagesEnabled(); };
  SetGNCManagerServices(std::move(managerServices));
  // Blade control's operator messages. Nobody is asked yet to confirm a valve that a machine
  // interface reports, so such a report adds none (blade control logs it).
  CBladeControlHooks hooks;
  hooks.allowsPopupMessages = [this] { return AllowsPopupMessages(); };
  hooks.showNewValveModuleMessage = [] { ShowFormattedMessageBox(2808, 2809, 2810, 0); };
  SetBladeControlHooks(std::move(hooks));
  CIOManagerCommandLine commandLine;
  commandLine.m_nCANAdapter = m_pCommandLine->m_nCANAdapter;
  commandLine.m_bVirtualCAN = m_pCommandLine->m_bVirtualCAN;
  commandLine.m_strServer = m_pCommandLine->m_strServer;
  commandLine.m_nServerPort = m_pCommandLine->m_nServerPort;
  commandLine.m_bAllowLateGPSRight = m_pCommandLine->m_bAllowLateGPSRight;
  // Before its thread starts: the port's receive event is in the wait set from the first wait.
  m_pIOManager->Initialise(commandLine);
  if (training) CreateTrainingCANGenerator();
  return m_pIOManager;
}

bool CKelvorApp::TakeTrainingKey(UINT key) {
  const int code = training::TrainingKeyForVirtualKey(key);
  if (code < 0 || !m_pTrainingCANGenerator) return false;
  m_pTrainingCANGenerator->OnTrainingKey(code);
  extras::CTrainingTotalStationPort::PassTrainingKey(code);
  return true;
}

void CKelvorApp::CreateTrainingCANGenerator() {
  m_pTrainingCANGenerator.reset();
  const std::shared_ptr<HW::CCAN_PortBase> port = m_pIOManager->GetPort();
  if (!port) return;
  m_pTrainingCANGenerator =
      training::CreateTrainingCANGenerator(training::ReadTrainingSteps(), training::ReadTrainingGeometrySettings(),
                                           training::ReadTrainingTwoReceivers(), [port](const CCANFrame& frame) {
                                             unsigned sent = 0;
                                             return port->Transmit(&frame, 1, &sent);
                                           });
  if (!m_pTrainingCANGenerator) return;
  m_pTrainingCANGenerator->SetFirstReceiverInstance(training::ReadTrainingFirstReceiverInstance());
  m_pTrainingCANGenerator->SetBladePose(m_pTrainingBladePose);
  // A machine on a total station has its radio and instrument played instead of receivers; the
  // station asks for the instrument's start once its handler waits for the operator, and tells the
  // direction of travel as the operator would select it (one target cannot tell it).
  if (training::ReadTrainingQYJTotalStation()) {
    g_bTrainingBusPlaysStation = true;
    static constexpr DWORD kTrainingStartTimeoutMs = 600000;
    // The direction selection's events: forward, backwards.
    static constexpr int kTravelForwardEvent = 22;
    static constexpr int kTravelBackwardsEvent = 23;
    m_pTrainingCANGenerator->SetTotalStation(
        std::make_unique<training::CTrainingTotalStation>(
            [port](const CCANFrame& frame) {
              unsigned sent = 0;
              return port->Transmit(&frame, 1, &sent);
            },
            [] { PublishRequest(new CRequest(QYJRequest::kStart, 0, kTrainingStartTimeoutMs)); },
            [](bool forward) { PublishSimpleUIEvent(forward ? kTravelForwardEvent : kTravelBackwardsEvent, 0); },
            training::ReadTrainingPrismConstant()),
        training::ReadTrainingTargetOnSecondPoint());
  }
  // The simulated receivers answer the program's requests for their address claims.
  m_pTrainingCANGenerator->ObservePort(std::dynamic_pointer_cast<training::CTrainingModeCANPort>(port));
  m_pTrainingCANGenerator->OnJumpPosition(0, training::ReadTrainingStartPoint());
}

SModuleArguments CKelvorApp::GatherModuleArguments() const {
  SModuleArguments arguments;
  CKelvorRegKey* machine = m_pRegistry->GetMachineApplicationRegKey();
  const BYTE mastSensorType = machine->GetByte(regid::MachineApplication::MastSensorType);
  arguments.m_bThreeDPosition = Is3DMastSensorType(mastSensorType);
  arguments.m_bLAGuidance = m_pRegistry->GetNavigationRegKey()->GetBool(regid::Navigation::LAGuidance);
  arguments.m_bVerbosePagingLogging =
      m_pRegistry->GetCommonApplicationRegKey()->GetBool(regid::CommonApplication::VerbosePagingLogging);
  arguments.m_dwReportMask =
      GetProductionReportMask(m_pRegistry->GetMachineRegKey()->GetByte(regid::Machine::MachineType),
                              machine->GetByte(regid::MachineApplication::IntelligentCompactionSetting));
  return arguments;
}

// How each module of the tables is made: a row per module, small makers written in their row,
// the larger ones beside it. A friend of the application, whose parts the makers hand on.
struct SKelvorModuleMakers {
  using Module = std::shared_ptr<CThreadedModule>;
  using Args = SModuleArguments;
  struct SRow {
    EModule m_module;
    Module (*m_make)(CKelvorApp& app, const Args& arguments);
  };
  static const SRow kRows[];

  static HANDLE Start(CKelvorApp& app) { return app.m_threadedModules.GetStartEvent(); }
  static Module MakeUSBDataSync(CKelvorApp& app, const Args&);
  static Module MakeAvoidanceZones(CKelvorApp& app, const Args&);
  static Module MakeProductionReporting(CKelvorApp& app, const Args& arguments);
  static Module MakeNavigationProcessor(CKelvorApp& app, const Args&);
  static Module MakePagingManager(CKelvorApp& app, const Args& arguments);
  static Module MakePlanViewMap(CKelvorApp& app, const Args& arguments);
  // A view of the run screen, kept in the slot it fills.
  template <class View, ERunScreenView Slot>
  static Module RunScreenView(CKelvorApp& app, const Args& arguments) {
    return app.AddRunScreenView(Slot, std::make_shared<View>(Start(app), arguments.m_bLAGuidance));
  }
};

using Makers = SKelvorModuleMakers;
using MakerArgs = SKelvorModuleMakers::Args;

const SKelvorModuleMakers::SRow SKelvorModuleMakers::kRows[] = {
    {EModule::eThreadedWorker,
     [](CKelvorApp& app, const MakerArgs&) -> Module { return std::make_shared<CThreadedWorker>(Start(app)); }},
    {EModule::eSystemMonitor, [](CKelvorApp& app, const MakerArgs&) { return app.CreateSystemMonitorModule(); }},
    {EModule::eMachineConnection,
     [](CKelvorApp& app, const MakerArgs&) {
       return CreateMachineConnection(Start(app), app.m_pRegistry->GetMachineApplicationRegKey());
     }},
    {EModule::eIOManager, [](CKelvorApp& app, const MakerArgs&) { return app.CreateIOManager(); }},
    {EModule::eUSBDataSync, &Makers::MakeUSBDataSync},
    {EModule::eLightbar,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       return std::make_shared<CLightbarModule>(Start(app), ReadLightbarMachine());
     }},
    {EModule::ePlayback,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       return std::make_shared<CPlaybackThread>(Start(app), [] { return GetDesignFolderName(false); });
     }},
    {EModule::eLinework,
     [](CKelvorApp& app, const MakerArgs& arguments) -> Module {
       app.m_pLWKReaderThread = std::make_shared<CLWKReaderThread>(Start(app), arguments.m_bVerbosePagingLogging);
       return app.m_pLWKReaderThread;
     }},
    {EModule::eNormalAlignmentSearch,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       return std::make_shared<CNormalAlignmentBackgroundSearchThread>(
           Start(app), LatestPositionNoOlderThan, MakeAlignmentSearchSettings(app.m_pRegistry.get()));
     }},
    {EModule::eMasterAlignmentSearch,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       return std::make_shared<CMasterAlignmentBackgroundSearchThread>(
           Start(app), LatestPositionNoOlderThan, MakeAlignmentSearchSettings(app.m_pRegistry.get()));
     }},
    {EModule::eGenericBackgroundSearch,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       return std::make_shared<CGenericBackgroundSearchThread>(k3DLineKind, Start(app), "3DLineBackgroundSearchThread",
                                                               LatestPositionNoOlderThan);
     }},
    {EModule::eAvoidanceZones, &Makers::MakeAvoidanceZones},
    {EModule::eCoverageRenderer,
     [](CKelvorApp& app, const MakerArgs&) -> Module { return std::make_shared<CCoverageRenderer>(Start(app)); }},
    // Mapping needs a positioning mast; without one the processor's thread does nothing.
    {EModule::eCoverageProcessor,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       const std::shared_ptr<const CMachine> machine = GetMachine();
       return std::make_shared<CCoverageProcessor>(Start(app), machine && machine->IsQJ655MastConfigured());
     }},
    // Recorded points are kept where mapping is possible, as the coverage processor decides.
    {EModule::ePointStoreProcessor,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       const std::shared_ptr<const CMachine> machine = GetMachine();
       return std::make_shared<reporting::CPointStoreProcessor>(Start(app),
                                                                machine && machine->IsQJ655MastConfigured());
     }},
    {EModule::eProductionReporting, &Makers::MakeProductionReporting},
    {EModule::eNavigationProcessor, &Makers::MakeNavigationProcessor},
    {EModule::ePagingManager, &Makers::MakePagingManager},
    {EModule::ePlanViewMap, &Makers::MakePlanViewMap},
    {EModule::eLevelView,
     [](CKelvorApp& app, const MakerArgs&) -> Module {
       auto level = std::make_shared<level::CLevelView>(Start(app));
       app.m_runScreenViews[static_cast<size_t>(ERunScreenView::eLevelView)] = {level, level.get()};
       return level;
     }},
    {EModule::eStandaloneCrossSectionView,
     &Makers::RunScreenView<CStandaloneCrossSectionView, ERunScreenView::eCrossSectionView>},
    {EModule::eStandaloneProfileView, &Makers::RunScreenView<CStandaloneProfileView, ERunScreenView::eProfileView>},
    {EModule::eSplitCrossSectionView,
     &Makers::RunScreenView<CSplitCrossSectionView, ERunScreenView::eSplitCrossSectionView>},
    {EModule::eSplitProfileView, &Makers::RunScreenView<CSplitProfileView, ERunScreenView::eSplitProfileView>},
    {EModule::eFTPManager,
     [](CKelvorApp& app, const MakerArgs&) -> Module { return std::make_shared<FTP::CFTPManagerThread>(Start(app)); }},
    {EModule::eNMEAInterface,
     [](CKelvorApp& app,
        const MakerArgs&) { return CreateNMEAOutput(Start(app), *app.m_pRegistry->GetNMEAInterfaceRegKey()); }},
    {EModule::eSnowMobileInterface,
     [](CKelvorApp& app,
        const MakerArgs&) { return CreateSnowGroomerOutput(Start(app), *app.m_pRegistry->GetNMEAInterfaceRegKey()); }},
    {EModule::eRemoteAccessManager,
     [](CKelvorApp& app, const MakerArgs&) -> Module { return std::make_shared<RAS::CRASManager>(Start(app)); }},
    {EModule::eWebFrontEnd, [](CKelvorApp& app, const MakerArgs&) { return app.CreateWebFrontEnd(); }},
};

Makers::Module SKelvorModuleMakers::MakeUSBDataSync(CKelvorApp& app, const Args&) {
  USBDataSync::CUSBSyncServices services;
  services.m_bPollDrive = true;
  services.m_fnVerticalGuidanceMethod = [] { return GetVerticalGuidanceMethod(eGuidanceCurrent); };
  services.m_fnUnloadDesign = [&app] {
    if (app.m_pMainFrameHost) app.m_pMainFrameHost->NotifySettingsChanged(1);
    DeselectDesign(1);
  };
  return std::make_shared<USBDataSync::CUSBDataSyncThread>(Start(app), std::move(services));
}

// Positions from the latest-message store; the beeps through the program's beeper.
Makers::Module SKelvorModuleMakers::MakeAvoidanceZones(CKelvorApp& app, const Args&) {
  CAvoidanceZonesServices services;
  services.m_latestPosition = [](DWORD maximumAgeMs) {
    return KeepLatestMessage::GetLatest<CMachinePosition>(maximumAgeMs).Get();
  };
  services.m_startupTimeoutSeconds = [&app] {
    CKelvorRegKey* key = app.m_pRegistry->GetAvoidanceZoneRegKey();
    return key ? key->GetByte(regid::AvoidanceZone::StartupNoGPSTimeoutSeconds) : BYTE{60};
  };
  CKelvorBeeper* beeper = app.m_pBeeper.get();
  services.m_playBeep = [beeper](int pattern) {
    if (beeper) beeper->PlayBeep(pattern);
  };
  services.m_stopBeep = [beeper](int pattern) {
    if (beeper) beeper->StopRepeating(pattern);
  };
  return std::make_shared<CAvoidanceZones>(Start(app), std::move(services));
}

Makers::Module SKelvorModuleMakers::MakeProductionReporting(CKelvorApp& app, const Args& arguments) {
  reporting::SProductionReportingServices services;
  services.m_accuracyLimit = [] { return GetCurrentGPSAccuracyLimit(); };
  services.m_strVersion = app.GetSoftwareVersion();
  return std::make_shared<reporting::CProductionReportingThread>(Start(app), arguments.m_dwReportMask,
                                                                 std::move(services));
}

Makers::Module SKelvorModuleMakers::MakeNavigationProcessor(CKelvorApp& app, const Args&) {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const bool has3DSensors = machine && machine->m_bIs3DSystem;
  CKelvorNavigationHooks hooks;
  hooks.m_latestPosition = [](DWORD maximumAgeMs) {
    return KeepLatestMessage::GetLatest<CMachinePosition>(maximumAgeMs + 1).Get();
  };
  hooks.m_messageBox = [](const std::string& title, const std::string& text, const std::string& whatToDo,
                          bool question) { PublishMessageBoxDetails(title, text, whatToDo, 0, false, question); };
  // Zone files apply to the machines that guide in 3D; the reader's boxes go to the main window.
  hooks.m_avoidanceZoneOptions.m_bZonesEnabled = has3DSensors;
  hooks.m_avoidanceZoneOptions.m_messageBox = [](const std::string& title, const std::string& text,
                                                 const std::string& whatToDo, LONG id) {
    PublishMessageBoxDetails(title, text, whatToDo, id, false, false);
  };
  // The training machine stands on the sample site's design that was loaded, or on the first
  // design loaded while it stands nowhere.
  if (app.IsTrainingMode())
    hooks.m_designLoaded = [](const std::string& path, const C3DCoord& referencePoint) {
      training::PlaceOnTrainingDesign(GetRootFolder(), path, referencePoint);
    };
  return std::make_shared<CKelvorNavigationProcessor>(Start(app), has3DSensors,
                                                      CreateKelvorNavigationServices(std::move(hooks)));
}

// Positions and reference surfaces from the latest-message store, the side-slope switch from the
// roading-engine settings as it stands when a surface change arrives.
Makers::Module SKelvorModuleMakers::MakePagingManager(CKelvorApp& app, const Args& arguments) {
  SPagingManagerSources sources;
  sources.m_position = [](DWORD maximumAgeMs) {
    return KeepLatestMessage::GetLatest<CMachinePosition>(maximumAgeMs + 1).Get();
  };
  sources.m_surfaces = [] { return KeepLatestMessage::GetLatest<CReferenceSurfaceList>(0).Get(); };
  sources.m_sideSlope = [] {
    CKelvorRegKey* key = GetRoadingEngineRegKey();
    return key != nullptr && key->GetByte(regid::RoadingEngine::SideSlope) != 0;
  };
  sources.m_bVerbose = arguments.m_bVerbosePagingLogging;
  return std::make_shared<CPagingManager>(Start(app), std::move(sources));
}

// The map's boxes go to the main window; its linework comes from the reader's queue.
Makers::Module SKelvorModuleMakers::MakePlanViewMap(CKelvorApp& app, const Args& arguments) {
  SPlanViewMapHooks hooks;
  hooks.m_messageBox = [](const std::string& title, const std::string& text, const std::string& whatToDo, LONG id) {
    PublishMessageBoxDetails(title, text, whatToDo, id, false, false);
  };
  // The reader is made after the map, before the modules start, and dropped only after they have
  // stopped, so the map's thread finds it set while it runs.
  hooks.m_nextLineworkEntry = [&app]() -> std::shared_ptr<const CPagedLineworkEntities> {
    const std::shared_ptr<CLWKReaderThread>& reader = app.GetLWKReaderThread();
    return reader ? reader->PopOutput() : nullptr;
  };
  hooks.m_makePointArtist = [](CCanvasUnion* canvas, TraceCategory* trace) -> CNonThreadedArtist* {
    return new reporting::CPointStoreArtist(canvas, trace);
  };
  auto map =
      std::make_shared<CPlanViewMap>(Start(app), arguments.m_bLAGuidance, ReadPlanViewMachine(), std::move(hooks));
  app.m_runScreenViews[static_cast<size_t>(ERunScreenView::ePlanView)] = {map, map.get()};
  return map;
}

std::optional<std::shared_ptr<CThreadedModule>> CKelvorApp::CreateModule(const SThreadedModuleRow& row,
                                                                         const SModuleArguments& arguments) {
  for (const SKelvorModuleMakers::SRow& maker : SKelvorModuleMakers::kRows)
    if (maker.m_module == row.m_module) return maker.m_make(*this, arguments);
  return std::nullopt;
}

// The web interface on the port of its setting, answering with the program's identity, the main
// window's snapshot and the orderly shutdown.
std::shared_ptr<CThreadedModule> CKelvorApp::CreateWebFrontEnd() {
  const DWORD port = m_pRegistry->GetCommonApplicationRegKey()->GetULong(regid::CommonApplication::WebServerPort);
  www::SWebServices services;
  services.m_identity = [this] {
    www::SWebIdentity identity;
    identity.m_manufacturer = GetManufacturer();
    identity.m_display = GetControlBoxModelName(GetBrandCode());
    identity.m_product = GetProductName();
    identity.m_serial = GetControlBoxSerial().m_strSerial;
    identity.m_osVersion = GetOSName();
    identity.m_softwareVersion = GetSoftwareVersion();
    identity.m_extendedVersion = GetSoftwareVersion() + " (" + kSourceRevision + ")";
    return identity;
  };
  // The main window writes the picture on its own thread; the request waits for it.
  services.m_saveScreenImage = [](const std::string&, const std::string& name) {
    CWnd* window = AfxGetMainWnd();
    if (window == nullptr || window->m_hWnd == nullptr) return false;
    const std::string folder = GetDiskFolder() + "\\www";
    return ::SendMessage(window->m_hWnd, WM_SAVE_SCREEN_IMAGE, reinterpret_cast<WPARAM>(folder.c_str()),
                         reinterpret_cast<LPARAM>(name.c_str())) != FALSE;
  };
  services.m_requestReboot = [this] { StartShutdown(true); };
  return std::make_shared<www::CKelvorwwwThread>(
      m_threadedModules.GetStartEvent(), www::MakeKelvorWebOptions(static_cast<unsigned>(port)), std::move(services));
}

std::shared_ptr<CThreadedModule> CKelvorApp::AddRunScreenView(ERunScreenView view,
                                                              const std::shared_ptr<CSectionView>& window) {
  // The section views mark the linework the reader has loaded; the reader outlives the views'
  // threads as it does the map's.
  window->SetLoadedLinework([this]() -> std::shared_ptr<const CPagedLineworkSets> {
    const std::shared_ptr<CLWKReaderThread>& reader = GetLWKReaderThread();
    return reader ? reader->GetLoadedLinework() : nullptr;
  });
  m_runScreenViews[static_cast<size_t>(view)] = {window, window.get()};
  return window;
}

CDisplayWindow* CKelvorApp::GetRunScreenView(ERunScreenView view) const {
  const size_t index = static_cast<size_t>(view);
  if (index >= m_runScreenViews.size() || m_runScreenViews[index].m_pModule.expired()) return nullptr;
  return m_runScreenViews[index].m_pWindow;
}

bool CKelvorApp::CreateModulesOfList(const SThreadedModuleRow* rows, size_t count, int kind) {
  const SModuleArguments arguments = GatherModuleArguments();
  CKelvorRegKey* machine = m_pRegistry->GetMachineApplicationRegKey();
  for (size_t i = 0; i < count; ++i) {
    const SThreadedModuleRow& row = rows[i];
    bool wanted = true;
    switch (row.m_gate) {
      case EModuleGate::eAlways: break;
      case EModuleGate::eDemonstrationMode: wanted = m_bDemonstrationMode == 1; break;
      case EModuleGate::eThreeDPosition: wanted = arguments.m_bThreeDPosition; break;
      case EModuleGate::eNMEAInterface:
        wanted = m_pRegistry->GetNMEAInterfaceRegKey()->GetBool(regid::NMEAInterface::InterfaceStatus);
        break;
      case EModuleGate::eOfficeLinkThreads:
        wanted = machine->GetBool(regid::MachineApplication::ZOLKThreadsEnabled);
        break;
      case EModuleGate::eLightbarFitted: wanted = machine->GetByte(regid::MachineApplication::Lightbar) != 0; break;
      case EModuleGate::eControlBox2Or3: {
        const LONG type = GetControlBoxType();
        wanted = type == 2 || type == 3;
        break;
      }
    }
    if (!wanted) continue;
    std::optional<std::shared_ptr<CThreadedModule>> module = CreateModule(row, arguments);
    if (!module) {
      AppLog(eTraceError, "%s threaded module %s: no maker - not created",
             kind == CModuleLists::kPersistentModules ? "Persistent" : "Normal", row.m_pszClass);
      continue;
    }
    // A constructor that yielded nothing fails like a thread that could not be started.
    if (!*module || !m_threadedModules.AddModule(*module, kind)) return false;
  }
  return true;
}

bool CKelvorApp::CreatePersistentThreadedModules() {
  return CreateModulesOfList(kPersistentModuleRows, std::size(kPersistentModuleRows), CModuleLists::kPersistentModules);
}

bool CKelvorApp::CreateThreadedModules() {
  AppLog(eTraceDebug, "Creating Threaded Modules\n");
  ResetEvent(m_threadedModules.GetStartEvent());
  // The I/O manager builds its inner manager while the normal modules are made; it starts its
  // epochs with them.
  if (m_pIOManager) m_pIOManager->Activate(m_threadedModules.GetStartEvent());
  if (!CreateModulesOfList(kNormalModuleRows, std::size(kNormalModuleRows), CModuleLists::kNormalModules))
    return false;
  AppLog(eTraceDebug, "Threaded modules created successfully");
  return true;
}

void CKelvorApp::PublishConfigurationChange(int change, unsigned int parameter) {
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<CChange>(MakePooled<CChange>(CChange{static_cast<EConfigurationChange>(change), parameter})))
      ->Publish();
}

void CKelvorApp::BeginReconfiguration(UINT textId, UINT parameter) {
  m_bReconfiguring = true;
  if (textId != 0) ShowReconfigurationMessage(textId, parameter);
  m_pRegistry->CopyAppSettingsToRegistry();
  CMainFrame* frame = GetMainFrame();
  // The run screen holds the views, which are normal modules.
  if (frame) frame->DeleteDisplayManager();
  m_pDisplayManager = nullptr;  // gone with the run screen; the next one registers itself
  // The inner manager and its devices go before the modules they talk to.
  if (m_pIOManager) m_pIOManager->Deactivate();
  m_threadedModules.DeleteModules(CModuleLists::kNormalModules);
  m_pLWKReaderThread.reset();
  DeleteInformationWindows();
  if (frame) frame->EnableBlink(false);
  if (const int pattern = m_pBeeper->GetCurrentPattern(); pattern != CBeeper::eNoBeep) m_pBeeper->StopRepeating(pattern);
}

void CKelvorApp::ShowReconfigurationMessage(UINT textId, UINT parameter) {
  if (m_pReconfigurationMessage && m_pReconfigurationMessage->IsShown()) return;
  CWnd* over = CQM_WindowManager::GetTopManagedCWnd();
  if (!over) over = m_pMainWnd;
  if (!over || !over->m_hWnd) return;
  m_pReconfigurationMessage = std::make_unique<CActionMessageWindow>(over);
  if (parameter != 0)
    m_pReconfigurationMessage->ShowTexts(textId, parameter);
  else
    m_pReconfigurationMessage->ShowText(textId);
}

void CKelvorApp::ShowReconfigurationStatus(const std::string& text) {
  if (!m_pReconfigurationMessage || !m_pReconfigurationMessage->IsShown()) return;
  std::string shown;
  std::string secondary;
  m_pReconfigurationMessage->GetTexts(&shown, &secondary);
  m_pReconfigurationMessage->Show(text, secondary, CQM_FlashingMessageWindow::kTransparentBackground);
}

void CKelvorApp::ReloadMachineConfiguration(bool /*full*/, int validateMode) {
  DeclareVerticalGuidanceSettingsKeys();
  // 40: the sections follow the machine type stored in the registry.
  m_pRegistry->BuildSections(40, false);
  // Validation reloads the machine, display and operation store groups from the registry.
  ValidateRegistry(validateMode);
  // A full reload needs no step of its own for the machine-dependent store key groups: the
  // rebuild above declared them anew.
  ApplyLogSettingsAndAutoLoadDesign();
}

void CKelvorApp::RecreateThreadedModules() {
  // No screen may show a value of the old configuration.
  ClearLatestMessages();
  if (!CreateThreadedModules()) AppLog(eTraceError, "Failed to create threaded modules");
  CreateInformationWindows();
  m_threadedModules.StartThreads();
  if (CMainFrame* frame = GetMainFrame()) {
    frame->OnConfigurationRecreated();
    frame->RefreshRunScreen();
    frame->EnableBlink(true);
  }
  PublishDeviceConfigurationChange(
      kDeviceConfigurationChange,
      static_cast<WORD>(m_pRegistry->GetCoverageRegKey()->GetULong(regid::Coverage::CoverageTargetKZQ)));
  m_bReconfiguring = false;
  // The message has been up for a second at least, so that the operator can read it.
  if (m_pReconfigurationMessage) m_pReconfigurationMessage->Hide(kReconfigurationMessageMs);
  if (m_bReconfigurationPending) {
    m_bReconfigurationPending = false;
    PublishConfigurationChange(kRecreateModulesChange, 0);
  }
}

void CKelvorApp::PublishDeviceConfigurationChange(int change, unsigned int parameter) {
  using CChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  (new CMessage<CChange>(MakePooled<CChange>(CChange{static_cast<EDeviceConfigurationChangeEvent>(change), parameter})))
      ->Publish();
}

void CKelvorApp::SetDialogBusy(bool busy) {
  m_bDialogBusy = busy;
  if (!busy && m_bReconfigurationPending) {
    m_bReconfigurationPending = false;
    PublishConfigurationChange(kRecreateModulesChange, 0);
  }
}

void CKelvorApp::OnRecreateModulesRequest() {
  if (m_bReconfiguring || m_bDialogBusy) {
    AppLog(eTraceInfo, "Defering recreating threaded modules");
    m_bReconfigurationPending = true;
    return;
  }
  AppLog(eTraceInfo, "Running defered recreation of threaded modules");
  // The design in use survives the re-creation: its name and its folder's listing are recorded
  // before the sections are rebuilt.
  std::string loadedFile;
  std::string dateAndSize;
  const BYTE systemType = m_pRegistry->GetMachineApplicationRegKey()->GetByte(regid::MachineApplication::SystemType);
  if (IsThreeDSystemType(systemType)) {
    loadedFile = m_pRegistry->GetNavigationRegKey()->GetString(regid::Navigation::LoadedFile);
    if (!ListDesignFolderFiles(loadedFile, &dateAndSize)) dateAndSize.clear();
  }
  BeginReconfiguration(kUpdatingTextId, 0);
  ReloadMachineConfiguration(true, 1);
  CKelvorRegKey* lastDesign = m_pRegistry->GetLastDesignRegKey();
  if (!loadedFile.empty()) lastDesign->SetString(regid::LastDesign::File, loadedFile, eLogIfChanged);
  if (!dateAndSize.empty()) lastDesign->SetString(regid::LastDesign::FilesDateSize, dateAndSize, eLogIfChanged);
  const bool again = m_bReconfigurationPending;
  RecreateThreadedModules();
  // The new navigation processor starts without a design: the run screen made again checks the
  // design recorded above as at the start and hands it over, so that guidance carries on with it
  // (the views and the guidance figures would otherwise stay empty until the operator chose it
  // again). A re-creation that follows at once does it instead.
  if (again || loadedFile.empty()) return;
  if (CMainFrame* frame = GetMainFrame())
    if (CMainFrameDisplay* display = frame->GetDisplayManager()) display->CheckStartupDesign();
}
