/*
 * Feeds a lightbar controller from bus messages and has it update from one thread loop.
 * ReadLightbarMachine takes a snapshot of the machine, and the constructor derives from it which
 * units exist and which interface to open. The units belong to the module, while the controller
 * works on plain pointers to them, so settings re-read into a unit reach the controller without a
 * further call. Message handlers pass new inputs to the controller, and Step then runs its update
 * and records how old the vertical guidance was.
 */
#include "Kelvor/runscreen/LightbarModule.h"

#include <algorithm>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"

namespace {

// These values index both kAddresses and m_apUnits, and the constructor hands the units to the
// controller in the same order, so a change here has to be made in all three places.
enum EUnit { eLeftVertical = 0, eHorizontal = 1, eRightVertical = 2, eForwardBack = 3 };
// Right vertical and forward/back share address 35. That works because the constructor makes at
// most one of the two: forward/back for the excavator kind, right vertical otherwise.
constexpr BYTE kAddresses[4] = {33, 34, 35, 35};

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CValveTestCorrection = CTypeTaggedMessage<CValveSpeedTestModeHorizontalCorrectionTagClass, double>;

// No sensor that the position uses reports a bad state.
bool AreSensorsInUseHealthy(const CMachinePositionStatus& status) {
  // Sensors that are not in use are skipped whatever they report, so a position that uses no
  // sensor counts as healthy. Statuses up to 2 pass, and the first one above 2 decides the result.
  for (int sensor = 0; sensor < ePosSensorCount; ++sensor)
    if (status.IsSensorInUse(sensor) && status.GetSensorStatus(sensor) > 2) return false;
  return true;
}

bool ReadElementSelected() {
  // Starting from the no-element value means that a call that leaves kind untouched reads as
  // nothing selected.
  int kind = 3;
  GetSelectedElementID(&kind);
  return kind != 3;  // 3: the no-element value
}

}  // namespace

bool IsGuidanceStatusValid(int status) { return status == 1 || status == 2 || status == 4; }

// Without a machine the defaults go back unchanged. Their lightbar kind is 0, for which the
// constructor makes no interface of its own.
SLightbarMachine ReadLightbarMachine() {
  SLightbarMachine m;
  const std::shared_ptr<const CMachine> machine = GetMachine();
  if (!machine) return m;
  m.m_nLightbarKind = machine->m_nLightbar;
  m.m_bExcavatorKind = IsExcavatorFamilyType(machine->m_nMachineType);
  // Guidance without a design plane: every backhoe loader, and a fixed-body excavator without a
  // mast sensor.
  m.m_bExcavatorWithoutMastSensor = machine->m_bExcavatorFixedBody;
  // The external lightbars: a steering lightbar where guidance has a position to steer by, and a
  // second vertical one where both sides are sensed.
  m.m_bHorizontalLightbar = m.m_nLightbarKind == 1 && machine->m_bIs3DSystem;
  // The excavator kind is excluded because its forward/back unit takes the slot on address 35 that
  // the second vertical lightbar would use.
  m.m_bTwoVerticalLightbars = m.m_nLightbarKind == 1 && !m.m_bExcavatorKind && BothSidesSensed();
  // The query answers false exactly for the machine whose on-grade band is the grade tolerance.
  m.m_bUsesGradeTolerance = !IsGradeToleranceMachine();
  m.m_facts.m_bExcavatorKind = m.m_bExcavatorKind;
  m.m_facts.m_bQJ655MastConfigured = HasQJ655Mast();
  const CVerticalGuidanceSettings settings;
  m.m_facts.m_bLeftSideDefined = settings.HasLeftSensor();
  m.m_facts.m_bRightSideDefined = settings.HasRightSensor();
  m.m_facts.m_bLaserCatcherEnabled = settings.IsExcavatorLaserCatcherEnabled();
  return m;
}

// The units are made and filled from the settings before the controller exists, because the
// controller receives pointers to them. If no interface is made or it does not open, the
// constructor returns early: the units stay, but m_pController is null, which is why the handlers
// test it.
CLightbarModule::CLightbarModule(HANDLE startProcessingEvent, const SLightbarMachine& machine,
                                 CInterfaceFactory factory)
    : CThreadedModule(startProcessingEvent), m_machine(machine) {
  const bool external = machine.m_nLightbarKind == 1;
  auto make = [external](int unit) {
    auto made = std::make_unique<CLightbarUnit>();
    made->m_bExternal = external;
    made->m_byAddress = kAddresses[unit];
    return made;
  };
  m_apUnits[eLeftVertical] = make(eLeftVertical);
  // A unit the machine lacks stays a null pointer in its slot. ReadLightbarSettings skips such
  // slots, and the controller is handed the null.
  if (machine.m_bHorizontalLightbar) m_apUnits[eHorizontal] = make(eHorizontal);
  if (machine.m_bExcavatorKind)
    m_apUnits[eForwardBack] = make(eForwardBack);
  else if (machine.m_bTwoVerticalLightbars)
    m_apUnits[eRightVertical] = make(eRightVertical);
  ReadLightbarSettings();

  std::unique_ptr<CQM_LightbarInterface> lightbar;
  // The port is a number of the serial port table (COM1 to COM6), never a path.
  const BYTE port = ReadByte(ESection::eLightbars, regid::Lightbars::LightbarCommPort);
  // A factory that is passed in wins for every lightbar kind, even 0. Without one, a kind other
  // than 1 or 2 leaves the pointer null.
  if (factory)
    lightbar = factory(external, port);
  else if (external)
    lightbar = std::make_unique<CQM_ExternalLightbarInterface>(port);
  else if (machine.m_nLightbarKind == 2)
    lightbar = std::make_unique<CQM_BuiltInLightbarInterface>();
  if (!lightbar || !lightbar->Open()) return;
  // The controller takes ownership of the open interface but only borrows the four units, so it
  // must not outlive m_apUnits.
  m_pController = std::make_unique<CLightbarController>(
      std::move(lightbar), m_apUnits[0].get(), m_apUnits[1].get(), m_apUnits[2].get(), m_apUnits[3].get(),
      ReadBool(ESection::eNavigation, regid::Navigation::UseSmartCutFillLightbars), GetCurrentTickCount());
  m_pController->SetFacts(machine.m_facts);
  // The module is made again with the others: what was chosen before holds from the start.
  m_pController->SetBladeFocus(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus));
  m_pController->SetElementSelected(ReadElementSelected());
}

// The controller goes first, while the units it points to still exist.
CLightbarModule::~CLightbarModule() { m_pController.reset(); }

// Runs in the constructor and again on configuration event 13. It writes into the existing units
// instead of making new ones, because the controller keeps the pointers it was given.
void CLightbarModule::ReadLightbarSettings() {
  namespace MA = regid::MachineApplication;
  const bool external = m_machine.m_nLightbarKind == 1;
  // In EUnit order, since the loop below uses one index for both the unit and its inversion
  // setting.
  const CRegEntryID* inversions[4] = {&MA::LeftInverted, &MA::HorizontalInverted, &MA::RightInverted,
                                      &MA::ForwardBackInverted};
  for (int unit = 0; unit < 4; ++unit) {
    CLightbarUnit* u = m_apUnits[unit].get();
    if (!u) continue;
    const bool vertical = unit == eLeftVertical || unit == eRightVertical;
    // Horizontal and forward/back units share the horizontal threshold. Vertical units take the
    // grade tolerance or the vertical threshold, depending on the machine.
    u->m_dScale = !vertical ? ReadDouble(ESection::eLightbars, regid::Lightbars::HorizontalThreshold)
                  : m_machine.m_bUsesGradeTolerance
                      ? ReadDouble(ESection::eGradeTolerance, regid::GradeTolerance::GradeToleranceThreshold)
                      : ReadDouble(ESection::eLightbars, regid::Lightbars::VerticalThreshold);
    u->m_byIntensity = ReadByte(ESection::eLightbars, regid::Lightbars::Intensity);
    u->m_bInverted = external && ReadBool(ESection::eMachineApplication, *inversions[unit]);
    // Decides what ComputeLedPattern does from 8 scales on. With a scale of 0.01 m, a value of
    // 0.08 m flashes when this is true and shows the fixed beyond pattern when it is false.
    u->m_bFlashBeyondRange = !m_machine.m_bExcavatorKind;
    if (m_machine.m_nLightbarKind == 2) {
      // Bits 9 to 23 for the high side and bits 0 to 14 for the low side, so both include the
      // centre pair, bits 11 and 12.
      u->m_dwBeyondHigh = 0xFFFE00;
      u->m_dwBeyondLow = 0x7FFF;
    } else if (m_machine.m_bExcavatorKind) {
      // Bits 11 to 23 and bits 0 to 12: the same masks that the bands already give from 4 scales
      // on, so the picture stays unchanged and steady past 8 scales.
      u->m_dwBeyondHigh = 0xFFF800;
      u->m_dwBeyondLow = 0x1FFF;
    } else {
      // Left at zero because these units flash beyond range, and ComputeLedPattern then never
      // reads the two masks.
      u->m_dwBeyondHigh = u->m_dwBeyondLow = 0;
    }
  }
}

void CLightbarModule::OnSubscribe() {
  SubscribeToMessage<CUIEvent>(this);
  SubscribeToMessage<CVerticalGuidanceParameters>(this);
  SubscribeToMessage<CHorizontalGuidanceParameters>(this);
  SubscribeToMessage<CMachinePositionStatus>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CDesignPlaneParameters>(this);
  SubscribeToMessage<CValveTestCorrection>(this);
}

// Mirrors OnSubscribe in reverse order. A message type added to one of the two has to be added to
// the other.
void CLightbarModule::OnUnsubscribe() {
  UnsubscribeFromMessage<CValveTestCorrection>(this);
  UnsubscribeFromMessage<CDesignPlaneParameters>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CMachinePositionStatus>(this);
  UnsubscribeFromMessage<CHorizontalGuidanceParameters>(this);
  UnsubscribeFromMessage<CVerticalGuidanceParameters>(this);
  UnsubscribeFromMessage<CUIEvent>(this);
}

// The stop request is looked at only between passes, so a pass that has begun still runs its Step.
void CLightbarModule::ThreadBody() {
  while (!IsStopRequested()) {
    // Handles the messages that arrive for up to one period, then updates the lightbars.
    WaitAndProcessMessages(kPeriodMs);
    Step(GetCurrentTickCount());
  }
}

void SLightbarLatency::Add(DWORD ticks) {
  // Once 40 ages are held, the ring buffer drops the oldest, while the running figures below go on
  // covering every age.
  m_last.push_back(ticks);
  // The first age seeds both limits; otherwise the initial 0 would remain the minimum for good.
  m_dwMinimum = m_dwCount == 0 ? ticks : std::min(m_dwMinimum, ticks);
  m_dwMaximum = m_dwCount == 0 ? ticks : std::max(m_dwMaximum, ticks);
  ++m_dwCount;
  m_dSum += ticks;
  // The sums give mean and spread without keeping the ages: 100 and 300 give sums of 400 and
  // 100000, so the mean is 200 and the variance 50000 - 200 * 200 = 10000. The cast comes before
  // the product because 70000 squared no longer fits in a DWORD.
  m_dSumOfSquares += static_cast<double>(ticks) * ticks;
}

void CLightbarModule::Step(DWORD now) {
  if (!m_pController) return;
  m_pController->Update(now);
  // Several vertical messages between two passes count as one, and a pass without a new one adds
  // nothing, so a single guidance value is not measured again on later passes.
  if (!m_bNewVertical) return;
  m_bNewVertical = false;
  DWORD age = 0;
  if (m_pController->GetGuidanceAge(&age)) m_latency.Add(age);
}

void CLightbarModule::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  if (!payload || !m_pController) return;
  // Of the paired events, 12 and 14 pass true and 13 and 15 pass false. Event 67 turns forced
  // guidance on, the listed group from 65 to 73 turns it off, and other events leave it as it is.
  switch (static_cast<int>(payload->GetEvent())) {
    case 11: m_pController->SendUnitAddress(static_cast<BYTE>(payload->GetParam())); break;
    case 12:
    case 13: m_pController->DisplayTestPattern(static_cast<int>(payload->GetEvent()) == 12); break;
    case 14:
    case 15: m_pController->DisplayBrightnessPattern(static_cast<int>(payload->GetEvent()) == 14); break;
    case 67: m_pController->SetForcedGuidance(true); break;
    case 65:
    case 66:
    case 68:
    case 70:
    case 72:
    case 73: m_pController->SetForcedGuidance(false); break;
    default: break;
  }
}

// The guidance is stamped with its arrival tick, and the flag tells the next Step to measure its
// age.
void CLightbarModule::ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters> payload) {
  if (!payload || !m_pController) return;
  m_pController->SetVerticalGuidance(std::move(payload), GetCurrentTickCount());
  m_bNewVertical = true;
}

void CLightbarModule::ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) {
  if (payload && m_pController) m_pController->SetHorizontalGuidance(std::move(payload), GetCurrentTickCount());
}

void CLightbarModule::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) {
  if (payload && m_pController) m_pController->SetAccuracyGood(AreSensorsInUseHealthy(*payload));
}

void CLightbarModule::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  // The controller is not tested here, unlike in the other handlers, because event 13 refreshes
  // the units even when there is none.
  if (!payload) return;
  switch (static_cast<int>(payload->GetEvent())) {
    case 0:
      if (m_pController) m_pController->SetBladeFocus(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus));
      break;
    case 7:
      if (m_pController) m_pController->SetElementSelected(ReadElementSelected());
      break;
    case 13: ReadLightbarSettings(); break;
    default: break;
  }
}

void CLightbarModule::ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) {
  // A plane message has to arrive before availability is set at all. For an excavator without a
  // mast sensor its result code is then ignored and guidance counts as available.
  if (!payload || !m_pController) return;
  // The plane's result code is its guidance status.
  m_pController->SetGuidanceAvailable(m_machine.m_bExcavatorWithoutMastSensor ||
                                      IsGuidanceStatusValid(payload->m_nResult));
}

void CLightbarModule::ProcessMessage(std::shared_ptr<const CValveTestCorrection> payload) {
  if (payload && m_pController) m_pController->SetForcedHorizontalValue(payload->GetValue());
}
