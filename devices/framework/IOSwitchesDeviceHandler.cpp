/*
 * Turns the operator's switches into application messages: auto/manual states, offset steps,
 * logging toggles, travel direction and valve drives for raise/lower. The constructor reads the
 * settings and the starting positions; after that each CheckConnection polls the channels and
 * repeats the drive while the raise/lower switch is held. The wiring picks one of three layouts,
 * and GetChannelName is the table that says which channels a layout uses. Inputs report changes
 * only, so the held raise/lower position is kept in m_lRaiseLowerState, and each way of ending the
 * work goes through StopDriving.
 */
#include "devices/framework/IOSwitchesDeviceHandler.h"

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/KeyboardSwitches.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CToggleMessage = CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
using COperatorActivityMessage = CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>;

// These numbers are cast to ESimpleUIEvent or compared with its values, so they must stay equal to
// that enumeration's.
constexpr int kEventLeftSide = 91;
constexpr int kEventRightSide = 92;
// The two directions of a vertical offset step.
constexpr int kEventOffsetStep24 = 24;
constexpr int kEventOffsetStep25 = 25;
constexpr int kEventLoggingToggle = 84;
constexpr int kEventHorizontalLeft = 146;
constexpr int kEventHorizontalRight = 147;
constexpr BYTE kValveModuleProgrammable = 6;

// The channel numbers also index the name table, the error loggers, the armed flags and
// kAutoManualSides. HandleMultiSwitch relies on 0 to 2 being the auto/manual channels.
constexpr DWORD kAuxChannel = 0;
constexpr DWORD kLeftChannel = 1;
constexpr DWORD kRightChannel = 2;
constexpr DWORD kLeftIncDecChannel = 3;
constexpr DWORD kRightIncDecChannel = 4;
constexpr DWORD kRaiseLowerChannel = 5;
constexpr DWORD kReversingChannel = 6;

// The side each auto/manual channel (0 aux, 1 left, 2 right) of the multi-switch wiring serves.
constexpr BYTE kAutoManualSides[3] = {CAutoManualSwitchState::kSideAuxiliary, CAutoManualSwitchState::kSideLeft,
                                      CAutoManualSwitchState::kSideRight};

class CKeyboardSwitchInputs : public CSwitchInputs {
 public:
  bool Exist() override { return HasKeyboardSwitches(); }
  LONG GetState(DWORD channel) override { return GetKeyboardSwitchState(channel); }
  // Returns true only when the position changed, so the handler acts once for each movement and
  // not on every beat. A switch that cannot be read counts as unchanged.
  bool Poll(DWORD channel, LONG* state, LONG* level) override {
    WORD changed = 0;
    if (!PollKeyboardSwitch(channel, state, nullptr, &changed)) return false;
    *level = 0;  // keyboard switches have no analogue level
    return changed != 0;
  }
  void RestoreLockState() override { RestoreNumLock(); }
};

// The switches have no software versions to report, so both are unknown. In demonstration mode
// (run mode 1) the device is assumed present.
CDeviceHandlerConnectionInfo MakeInfo() {
  return CDeviceHandlerConnectionInfo(
      CIOSwitchesDeviceHandler::kSystemDevice,
      CSoftwareVersionPair{CSoftwareVersion::UnknownTwoPart(), CSoftwareVersion::UnknownTwoPart()},
      CDeviceHandlerConnectionInfo::kNoPreferredAddress, "IOSwitches", devices::GetFeatureState('R'),
      devices::GetRunMode() == 1, 0);
}

}  // namespace

std::shared_ptr<CSwitchInputs> MakeKeyboardSwitchInputs() { return std::make_shared<CKeyboardSwitchInputs>(); }

// Whether inputs exist is settled once, here; without them the handler still follows the side
// events but never polls. The base gets a no-data time-out of 0, since a switch nobody moves is
// normally silent.
CIOSwitchesDeviceHandler::CIOSwitchesDeviceHandler(DirectionSink directionSink, BYTE creatorFlag,
                                                   const CIOSwitchesWiring& wiring,
                                                   std::shared_ptr<CSwitchInputs> inputs)
    : CDeviceHandlerDEPRECATED(0, MakeInfo()),
      m_pInputs(std::move(inputs)),
      m_directionSink(std::move(directionSink)),
      m_bCreatorFlag(creatorFlag),
      m_wiring(wiring) {
  CRegistry* registry = GetRegistry();
  // Without a registry the members keep their initial values.
  if (registry) {
    m_bLogDirectionChanges =
        registry->GetCommonApplicationRegKey()->GetBool(regid::CommonApplication::LogDirectionChanges);
    m_bVerboseSwitchErrors =
        registry->GetCommonApplicationRegKey()->GetBool(regid::CommonApplication::VerboseMSSSwitchErrorLogging);
    // When the machine drives the valves itself, the valve number and the two drive strengths are
    // not read from the settings.
    if (!m_wiring.m_bMachineDrivesValves) {
      CKelvorRegKey* controls = registry->GetControlsRegKey();
      // The valve number is read only for the programmable module; with another module it keeps
      // its initial value.
      if (controls->GetByte(regid::Controls::ValveModule) == kValveModuleProgrammable) {
        m_bValveNumber = controls->GetByte(regid::Controls::LeftProgrammableValveNumber);
      }
      m_bRaiseDrive = controls->GetByte(regid::Controls::RaiseSwitchValveDrive);
      m_bLowerDrive = controls->GetByte(regid::Controls::LowerSwitchValveDrive);
    }
  }
  SubscribeToMessage<CUIEventMessage>(this);
  m_bInputsExist = m_pInputs && m_pInputs->Exist();
  if (m_bInputsExist) {
    const DWORD now = GetCurrentTickCount();
    for (DWORD channel = 0; channel < kChannelCount; ++channel) {
      CRateLimitedLogLine& logger = m_errorLoggers[channel];
      logger.SetInterval(kErrorLogIntervalMs);
      logger.Prepare(nullptr, eTraceError, "Error condition detected on %s switch channel.",
                     GetChannelName(channel).c_str());
      logger.Flush(now);  // nothing counted yet: the first interval starts now
    }
    DetectInitialStates();
  }
}

// The stop goes out first, while the handler is still whole. The lock state is restored only if
// the inputs were in use.
CIOSwitchesDeviceHandler::~CIOSwitchesDeviceHandler() {
  StopDriving();
  UnsubscribeFromMessage<CUIEventMessage>(this);
  if (m_bInputsExist) m_pInputs->RestoreLockState();
}

void CIOSwitchesDeviceHandler::Stop() { StopDriving(); }

// Stops the valve before the walk starts again, so no drive is carried through the restart. A
// switch still held does not drive again until it reports a change.
void CIOSwitchesDeviceHandler::StartManualRestart() {
  StopDriving();
  CDeviceHandlerDEPRECATED::StartManualRestart();
}

// Remembers the side the operator last selected. The single-switch layout sends it with its
// messages; in the multi-switch layout each channel has its own side.
void CIOSwitchesDeviceHandler::ProcessMessage(std::shared_ptr<const CUIEventMessage> payload) {
  const int event = static_cast<int>(payload->GetEvent());
  if (event == kEventLeftSide) {
    m_bCurrentSide = CAutoManualSwitchState::kSideLeft;
  } else if (event == kEventRightSide) {
    m_bCurrentSide = CAutoManualSwitchState::kSideRight;
  }
}

// Tells the sink the starting direction, even if unknown, and in the multi-switch layout reports
// each auto/manual channel as manual. A switch found in auto stays unarmed: the operator must move
// it out of auto and back before auto is reported, so a start-up can never engage it.
void CIOSwitchesDeviceHandler::DetectInitialStates() {
  const LONG reversing = m_pInputs->GetState(kReversingChannel);
  if (reversing == kStateContact1) {
    WriteTraceIfEnabled(kInfo, "Reversing switch input detected: initial direction Forward");
    if (m_directionSink) m_directionSink(kDirectionForward);
  } else if (reversing == kStateContact3) {
    WriteTraceIfEnabled(kInfo, "Reversing switch input detected: initial direction Reverse");
    if (m_directionSink) m_directionSink(kDirectionReverse);
  } else {
    if (m_directionSink) m_directionSink(kDirectionUnknown);
    WriteTraceIfEnabled(kInfo, "Reversing switch input NOT detected.");
  }
  m_abAutoArmed = {false, false, false};
  if (!m_wiring.m_bMultiSwitch) return;
  const DWORD tick = GetCurrentTickCount();
  // Manual is published for all three sides, even when the state cannot be read, so subscribers
  // begin from a known state. Operator activity is published only for a channel that shows one of
  // the two contacts.
  for (DWORD channel : {kLeftChannel, kRightChannel, kAuxChannel}) {
    const LONG state = m_pInputs->GetState(channel);
    if (state == kStateContact3) {
      WriteTraceIfEnabled(kInfo, "%s switch is in auto at start-up: reported as manual until it is switched to auto",
                          GetChannelName(channel).c_str());
    } else if (state == kStateContact1) {
      m_abAutoArmed[channel] = true;
    }
    PublishAutoManual(kAutoManualSides[channel], false, tick);
    if (state == kStateContact1 || state == kStateContact3) PublishOperatorActivity(tick);
  }
}

// The order matters: polling comes before the drive is published, so a switch released on this
// beat has already set the centre state and is not driven once more.
void CIOSwitchesDeviceHandler::CheckConnection(DWORD tick) {
  CDeviceHandlerDEPRECATED::CheckConnection(tick);
  if (!m_bInputsExist) return;
  if (!m_pInputs->Exist()) {
    // The inputs went away: nothing can be read, so nothing may be driven.
    StopDriving();
    return;
  }
  PollSwitches(tick);
  PublishRaiseLowerDrive();
  // Run on every beat, so faults already counted are still written when no new one follows.
  for (CRateLimitedLogLine& logger : m_errorLoggers) logger.FlushIfDue(tick);
}

// The names are more than log text: a channel called "Unused" is neither polled nor considered
// valid. Renaming an entry to or from that word changes what the handler reads.
std::string CIOSwitchesDeviceHandler::GetChannelName(DWORD channel) const {
  static const char* const kMulti[kChannelCount] = {"Aux. Auto/Manual", "Left Auto/Manual", "Right Auto/Manual",
                                                    "Left Inc/Dec",     "Right Inc/Dec",    "Unused",
                                                    "Reversing"};
  if (channel >= kChannelCount) return "Unused";
  if (m_wiring.m_bMultiSwitch) return kMulti[channel];
  // In this layout channel 1 is the only one used, so the raise/lower and reversing channels are
  // not polled.
  if (m_wiring.m_bLoggingSwitch) return channel == kLeftChannel ? "Logging On/Off" : "Unused";
  switch (channel) {
    case kLeftChannel: return "Auto/Manual";
    case kRightChannel: return m_wiring.m_bHorizontalOffsetSwitch ? "H Offset" : "V Offset";
    case kRaiseLowerChannel: return "Raise/Lower";
    case kReversingChannel: return "Reversing";
    default: return "Unused";
  }
}

bool CIOSwitchesDeviceHandler::IsChannelUsed(DWORD channel) const { return GetChannelName(channel) != "Unused"; }

// Contacts 1 and 3 are valid on each used channel, the centre only on three-position switches:
// channels 3 and 4 in the multi-switch layout, 2 and 5 in the single-switch one. So a centre state
// on channel 3 of the multi-switch layout is normal, while on channel 1 it is a fault.
bool CIOSwitchesDeviceHandler::IsStateValid(DWORD channel, LONG state) const {
  if (!IsChannelUsed(channel)) return false;
  const bool threePosition = m_wiring.m_bMultiSwitch ? (channel == kLeftIncDecChannel || channel == kRightIncDecChannel)
                                                     : (!m_wiring.m_bLoggingSwitch &&
                                                        (channel == kRightChannel || channel == kRaiseLowerChannel));
  return state == kStateContact1 || state == kStateContact3 || (threePosition && state == kStateCentre);
}

void CIOSwitchesDeviceHandler::PollSwitches(DWORD tick) {
  for (DWORD channel = 0; channel < kChannelCount; ++channel) {
    if (!IsChannelUsed(channel)) continue;
    LONG state = kStateNotAvailable;
    LONG level = 0;
    // An unchanged channel also skips the fault check, so a fault that lasts is counted when it
    // appears and not on every beat.
    if (!m_pInputs->Poll(channel, &state, &level)) continue;
    // Tested before the layout, because the reversing switch works the same way in the layouts
    // that use it.
    if (channel == kReversingChannel) {
      OnReversingInput(state, level);
    } else if (m_wiring.m_bMultiSwitch) {
      HandleMultiSwitch(channel, state, tick);
    } else if (m_wiring.m_bLoggingSwitch) {
      // Only contact 1 toggles; moving back to contact 3 does nothing, so one press gives one
      // toggle.
      if (channel == kLeftChannel && state == kStateContact1) PublishUIEvent(kEventLoggingToggle, 0);
    } else {
      HandleSwitch(channel, state, tick);
    }
    // Comes after the handling, so an invalid state has already had its effect, such as stopping a
    // drive, before it is logged.
    CheckForFault(channel, state, level, tick);
  }
}

// Any state other than the two contacts gives an unknown direction, so a faulty input does not
// leave the last direction standing.
void CIOSwitchesDeviceHandler::OnReversingInput(LONG state, LONG level) {
  const int direction = state == kStateContact1   ? kDirectionForward
                        : state == kStateContact3 ? kDirectionReverse
                                                  : kDirectionUnknown;
  if (m_directionSink) m_directionSink(direction);
  if (m_bLogDirectionChanges) {
    const char* text = direction == kDirectionForward   ? "Forward..."
                       : direction == kDirectionReverse ? "Reverse..."
                                                        : "Unknown...";
    WriteTraceIfEnabled(kInfo, "Reversing switch: received input %d, ADC: %d. %s", static_cast<int>(state),
                        static_cast<int>(level), text);
  }
}

// Channels 0 to 2 set auto or manual for their own side; the rest step the offset of the left or
// right side. Auto passes only once the channel is armed, so the first contact 3 after a start in
// auto is still sent as manual.
void CIOSwitchesDeviceHandler::HandleMultiSwitch(DWORD channel, LONG state, DWORD tick) {
  if (channel <= kRightChannel) {
    const BYTE side = kAutoManualSides[channel];
    if (state == kStateContact1 || state == kStateContact3) {
      bool isAuto = state == kStateContact3;
      if (isAuto && !m_abAutoArmed[channel]) {
        // Still the position it was detected in, or never seen out of auto: not an operator's
        // change to auto.
        isAuto = false;
      } else if (!isAuto) {
        m_abAutoArmed[channel] = true;
      }
      PublishAutoManual(side, isAuto, tick);
      PublishOperatorActivity(tick);
    } else {
      // Neither contact is closed, so the switch is certainly not in auto: that arms the channel
      // and reports manual. It is not counted as operator activity.
      m_abAutoArmed[channel] = true;
      PublishAutoManual(side, false, tick);
    }
    return;
  }
  // Channels 3 and 4 are the only ones that get here: PollSwitches handles reversing earlier and
  // skips channel 5, which this layout does not use.
  const unsigned parameter =
      channel == kLeftIncDecChannel ? CAutoManualSwitchState::kSideLeft : CAutoManualSwitchState::kSideRight;
  if (state == kStateContact3) {
    PublishUIEvent(kEventOffsetStep25, parameter);
  } else if (state == kStateContact1) {
    PublishUIEvent(kEventOffsetStep24, parameter);
  }
}

// Handles the single-switch layout, where the messages concern the side last selected. States that
// match no branch, such as a released button, send nothing, except on raise/lower, where each
// change is passed on.
void CIOSwitchesDeviceHandler::HandleSwitch(DWORD channel, LONG state, DWORD tick) {
  if (channel == kLeftChannel) {
    if (state != kStateContact1) return;
    // With a horizontal offset switch wired, this channel toggles logging, and neither an
    // auto/manual toggle nor operator activity is sent.
    if (m_wiring.m_bHorizontalOffsetSwitch) {
      PublishUIEvent(kEventLoggingToggle, 0);
    } else {
      (new CMessage<CToggleMessage>(std::make_shared<const CToggleMessage>(CToggleMessage{{m_bCurrentSide, tick}})))
          ->Publish();
      PublishOperatorActivity(tick);
    }
  } else if (channel == kRightChannel) {
    // In both variants the centre position sends nothing, so a step is made once as the switch
    // reaches a contact.
    if (m_wiring.m_bHorizontalOffsetSwitch) {
      if (state == kStateContact1) PublishUIEvent(kEventHorizontalRight, 0);
      if (state == kStateContact3) PublishUIEvent(kEventHorizontalLeft, 0);
    } else {
      if (state == kStateContact1) PublishUIEvent(kEventOffsetStep25, m_bCurrentSide);
      if (state == kStateContact3) PublishUIEvent(kEventOffsetStep24, m_bCurrentSide);
    }
  } else if (channel == kRaiseLowerChannel) {
    // Raising or lowering by hand takes the selected side out of auto. Returning to the centre
    // does not put it back. The drive itself follows later in the same beat, from
    // PublishRaiseLowerDrive.
    if (state == kStateContact1 || state == kStateContact3) PublishAutoManual(m_bCurrentSide, false, tick);
    SetRaiseLowerState(state);
  }
}

// With verbose logging each fault is written at once with its state and level. Otherwise it is
// counted on the channel's own logger, which writes at most once per interval, so one noisy
// channel does not hide another.
void CIOSwitchesDeviceHandler::CheckForFault(DWORD channel, LONG state, LONG level, DWORD tick) {
  if (IsStateValid(channel, state)) return;
  if (m_bVerboseSwitchErrors) {
    WriteTraceIfEnabled(kError, "Error condition detected on %s switch channel. (State = %u, ADC = %u) ",
                        GetChannelName(channel).c_str(), static_cast<unsigned>(state), static_cast<unsigned>(level));
    return;
  }
  m_errorLoggers[channel].Count();
  m_errorLoggers[channel].FlushIfDue(tick);
}

void CIOSwitchesDeviceHandler::SetRaiseLowerState(LONG state) {
  // Must be read before the new state is stored, or leaving a driving state could not be
  // recognised.
  const bool wasDriving = IsDriving();
  m_lRaiseLowerState = state;
  // The centre position sends a stop; so does leaving a driving state any other way (state 7 or
  // an invalid state).
  if (state == kStateCentre || (wasDriving && !IsDriving())) PublishValveDrive(1, 0);
}

// Does nothing when no drive is active, so it may be called repeatedly. The state is set to centre
// as well as the stop being sent; otherwise the next beat would drive again.
void CIOSwitchesDeviceHandler::StopDriving() {
  if (!IsDriving()) return;
  m_lRaiseLowerState = kStateCentre;
  PublishValveDrive(1, 0);
}

void CIOSwitchesDeviceHandler::PublishRaiseLowerDrive() {
  // Contact 1 lowers with the lower drive, contact 3 raises with the raise drive: the valve
  // modules read direction code 1 as lowering and 2 as raising, the other way round for an
  // inverted valve.
  const bool inverted = m_bValveNumber >= 1 && m_bValveNumber <= 16 &&
                        ((m_wiring.m_wInvertedValveNumbers >> (m_bValveNumber - 1)) & 1) != 0;
  // Valve n uses bit n - 1 of the mask: with valve 5 and mask 0x0010 the bit is set, so contact 1
  // sends direction 2 instead of 1. A number outside 1 to 16 is never inverted. In any other state
  // nothing is sent, as the stop went out when the state changed.
  if (m_lRaiseLowerState == kStateContact1) {
    PublishValveDrive(inverted ? 2 : 1, m_bLowerDrive);
  } else if (m_lRaiseLowerState == kStateContact3) {
    PublishValveDrive(inverted ? 1 : 2, m_bRaiseDrive);
  }
}

// A stop is a drive of 0. The message is published synchronously, so a stop sent from the
// destructor is delivered before the handler is gone. The container carries a time-out, which is
// why a held switch repeats its drive on each beat.
void CIOSwitchesDeviceHandler::PublishValveDrive(int direction, int drive) {
  auto container = std::make_shared<CValveDriveContainer>();
  container->Append(CValveDriveEntry{m_bValveNumber, direction, drive, 0});
  container->m_dwDriveTimeoutMs = kDriveTimeoutMs;
  (new CMessage<CValveDriveContainer>(std::shared_ptr<const CValveDriveContainer>(std::move(container))))
      ->PublishSynchronous();
}

// Sends the state as 1 for auto and 0 for manual, with the tick of the poll that found the change.
void CIOSwitchesDeviceHandler::PublishAutoManual(BYTE side, bool isAuto, DWORD tick) {
  auto state = std::make_shared<const CAutoManualSwitchState>(
      CAutoManualSwitchState{side, static_cast<BYTE>(isAuto ? 1 : 0), tick});
  (new CMessage<CAutoManualSwitchState>(state))->Publish();
}

// The parameter is the side for offset steps and 0 for events that concern no side.
void CIOSwitchesDeviceHandler::PublishUIEvent(int event, unsigned int parameter) {
  (new CMessage<CUIEventMessage>(
       std::make_shared<const CUIEventMessage>(CUIEventMessage{static_cast<ESimpleUIEvent>(event), parameter})))
      ->Publish();
}

// Reports when the operator last touched a switch; callers send it beside the auto/manual messages
// and not for offset steps.
void CIOSwitchesDeviceHandler::PublishOperatorActivity(DWORD tick) {
  (new CMessage<COperatorActivityMessage>(
       std::make_shared<const COperatorActivityMessage>(COperatorActivityMessage{tick})))
      ->Publish();
}
