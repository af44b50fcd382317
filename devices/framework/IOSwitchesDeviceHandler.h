#pragma once
// CIOSwitchesDeviceHandler: turns the cab switches wired to the display computer's own switch
// inputs into commands: auto/manual of the left, right and auxiliary sides, vertical or
// horizontal offset steps, a logging switch, a raise/lower switch that drives a valve while held,
// and a reversing switch that gives the travel direction. A request/poll handler without a bus
// protocol: it reads up to seven switch channels on every heartbeat and acts on each change.
//
// Switch states: 1 (one contact: manual, forward), 3 (the other contact: auto, reverse), 4 (the
// centre of a three-position switch), 7 (not available).
//
// What keeps the machine from moving without the operator:
// - The raise/lower switch drives its valve with one container per heartbeat while it reads 1
//   or 3, each with a drive time-out of kDriveTimeoutMs, so the valve stops when heartbeats stop.
//   Every way out of driving sends one stop: the centre position, state 7 or an invalid state,
//   the switch inputs going away, a manual restart, Stop and the handler's deletion.
// - An auto/manual switch that reads auto when the states are detected (at start-up and after
//   each rebuild) is reported as manual, with a log line; auto then takes a change of that switch
//   to auto after it has been seen in another position.
//
// I/O manager thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "SharedLib/log/RateLimitedLogLine.h"
#include "devices/framework/DeviceHandlerDEPRECATED.h"
#include "devices/framework/ValveDriveContainer.h"

// The switch-input service: channel 0 to 6 of the display computer's switch inputs.
class CSwitchInputs {
 public:
  virtual ~CSwitchInputs() = default;
  // Whether the machine has switch inputs at all.
  virtual bool Exist() = 0;
  // The channel's present state.
  virtual LONG GetState(DWORD channel) = 0;
  // True on a change since the last poll of the channel, with the new state and its raw level.
  virtual bool Poll(DWORD channel, LONG* state, LONG* level) = 0;
  // Puts the keyboard lock state the inputs use back as it was.
  virtual void RestoreLockState() = 0;
};

// The process's switch inputs: the keyboard switches of the platform layer.
std::shared_ptr<CSwitchInputs> MakeKeyboardSwitchInputs();

// How the switches are wired, from the machine configuration.
struct CIOSwitchesWiring {
  // Seven channels: left/right/aux auto-manual, two increment/decrement switches, reversing.
  bool m_bMultiSwitch = false;
  // Only channel 1, as a logging on/off switch.
  bool m_bLoggingSwitch = false;
  // Channel 2 steps the horizontal offset instead of the vertical.
  bool m_bHorizontalOffsetSwitch = false;
  // The machine drives its own valves: the raise/lower settings are not read (valve 1, drives 0).
  bool m_bMachineDrivesValves = false;
  // The valves, by valve number (bit n - 1 for valve n), that are plumbed the other way round:
  // the raise/lower switch swaps their raise and lower direction codes.
  WORD m_wInvertedValveNumbers = 0;
};

class CIOSwitchesDeviceHandler : public CDeviceHandlerDEPRECATED {
 public:
  static constexpr int32_t kSystemDevice = 82;
  static constexpr DWORD kChannelCount = 7;
  static constexpr DWORD kErrorLogIntervalMs = 10000;
  // A drive container's time-out: three heartbeats.
  static constexpr DWORD kDriveTimeoutMs = 300;
  static constexpr LONG kStateContact1 = 1;
  static constexpr LONG kStateContact3 = 3;
  static constexpr LONG kStateCentre = 4;
  static constexpr LONG kStateNotAvailable = 7;
  static constexpr int kDirectionForward = 1;
  static constexpr int kDirectionReverse = -1;
  static constexpr int kDirectionUnknown = 7;

  using DirectionSink = std::function<void(int)>;

  CIOSwitchesDeviceHandler(DirectionSink directionSink, BYTE creatorFlag, const CIOSwitchesWiring& wiring,
                           std::shared_ptr<CSwitchInputs> inputs = MakeKeyboardSwitchInputs());
  ~CIOSwitchesDeviceHandler() override;

  using CDeviceHandlerDEPRECATED::ProcessMessage;
  // UI event 91 makes the left side current, 92 the right.
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  virtual int32_t GetSystemDevice() const { return kSystemDevice; }
  void CheckConnection(DWORD tick) override;
  void Stop() override;
  void StartManualRestart() override;

  // Reads the reversing switch and, with the multi-switch wiring, reports the auto/manual
  // positions (an auto position as manual).
  void DetectInitialStates();

  std::string GetChannelName(DWORD channel) const;
  bool IsChannelUsed(DWORD channel) const;
  bool IsStateValid(DWORD channel, LONG state) const;

  BYTE GetCurrentSide() const { return m_bCurrentSide; }
  LONG GetRaiseLowerState() const { return m_lRaiseLowerState; }
  BYTE GetValveNumber() const { return m_bValveNumber; }
  BYTE GetCreatorFlag() const { return m_bCreatorFlag; }

 private:
  void PollSwitches(DWORD tick);
  void OnReversingInput(LONG state, LONG level);
  void HandleMultiSwitch(DWORD channel, LONG state, DWORD tick);
  void HandleSwitch(DWORD channel, LONG state, DWORD tick);
  void CheckForFault(DWORD channel, LONG state, LONG level, DWORD tick);
  void PublishRaiseLowerDrive();
  // The raise/lower switch's new state; the centre, or leaving a driving state, publishes a stop.
  void SetRaiseLowerState(LONG state);
  // Every other way out of driving: one stop when the switch was driving, then the centre state.
  void StopDriving();
  bool IsDriving() const { return m_lRaiseLowerState == kStateContact1 || m_lRaiseLowerState == kStateContact3; }
  void PublishValveDrive(int direction, int drive);
  void PublishAutoManual(BYTE side, bool isAuto, DWORD tick);
  static void PublishUIEvent(int event, unsigned int parameter);
  static void PublishOperatorActivity(DWORD tick);

  std::shared_ptr<CSwitchInputs> m_pInputs;
  bool m_bInputsExist = false;
  DirectionSink m_directionSink;
  BYTE m_bCreatorFlag;
  BYTE m_bCurrentSide = 5;
  bool m_bLogDirectionChanges = false;
  BYTE m_bValveNumber = 1;
  bool m_bVerboseSwitchErrors = false;
  const CIOSwitchesWiring m_wiring;
  std::array<CRateLimitedLogLine, kChannelCount> m_errorLoggers;
  LONG m_lRaiseLowerState = kStateCentre;
  BYTE m_bRaiseDrive = 0;
  BYTE m_bLowerDrive = 0;
  // Per auto/manual channel (0, 1, 2): auto is honoured once the switch has been seen out of auto
  // since the last detection.
  std::array<bool, 3> m_abAutoArmed = {false, false, false};
};
