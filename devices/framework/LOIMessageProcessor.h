#pragma once
// CLOIMessageProcessor: decodes the CAN switch box's status message and publishes the operator's
// switch states: the machine safety interlock (CTypeTaggedMessage<CSetInterlockStateTagClass,
// EInterlockState>) and the left, right and auxiliary auto/manual switches
// (CAutoManualSwitchState). It watches the message flow: when no usable status has come for
// kWatchdogMs, it falls back to the safe states.
//
// The switch status message, PGN 0xF00D, 8 bytes (this system's layout, two bits a field as
// J1939 status fields go: 00 off, 01 on, 10 error, 11 not available):
//   byte 0 bits 1-0  machine safety interlock     00 not satisfied, 01 satisfied
//          bits 3-2  left auto/manual switch      00 manual, 01 auto
//          bits 5-4  right auto/manual switch     00 manual, 01 auto
//          bits 7-6  auxiliary auto/manual switch 00 manual, 01 auto
//   bytes 1-7        0xFF, reserved
// Anything else (a field at 10 or 11, another length, a reserved byte other than 0xFF) is not a
// usable status: it gives the safe states and does not feed the watchdog.
//
// Safe states: the interlock not satisfied and every switch manual. They are published at Start,
// on an unusable status, on the watchdog's time-out and by GiveSafeStates (the owner's way out).
// A switch that reads auto in the first status after a safe fallback reads manual until it has
// been seen in manual: auto takes the operator's change of the switch to auto.
//
// Publishes only changes. I/O manager thread only.

#include <array>

#include "devices/framework/InterlockState.h"
#include "devices/j1939/J1939Message.h"
#include "host/win/WinTypes.h"

class CLOIMessageProcessor {
 public:
  static constexpr uint32_t kSwitchStatusPgn = 0xF00D;
  static constexpr DWORD kWatchdogMs = 350;
  // The interlock states published. An interlock not satisfied (and every safe fallback) allows no
  // automatic control; a satisfied one allows it while the operator is active.
  static constexpr int kInterlockNotSatisfied = eInterlockAutoNotAllowed;
  static constexpr int kInterlockSatisfied = eInterlockActivityAllowsAuto;

  // `argument`: the switch box's argument from the handler's creator; `kind`: 2 for the CAN switch
  // box. Neither changes the decoding or the safe states.
  CLOIMessageProcessor(bool argument, int kind) : m_bArgument(argument), m_nKind(kind) {}
  virtual ~CLOIMessageProcessor() = default;

  // True when the message was the switch status (usable or not).
  virtual bool OnMessage(DWORD tick, const CJ1939Message& message);
  // Arms the watchdog and publishes the safe states.
  virtual void Start(DWORD tick);
  virtual void DoPeriodicProcessing(DWORD tick);
  void GiveSafeStates(DWORD tick);

  bool IsInterlockSatisfied() const { return m_nInterlock == kInterlockSatisfied; }
  // Sides in the order left, right, auxiliary.
  bool IsAuto(int index) const { return m_abAuto[index]; }
  bool IsTimedOut() const { return m_bTimedOut; }
  bool GetArgument() const { return m_bArgument; }
  int GetKind() const { return m_nKind; }

 private:
  void Publish(int interlock, const std::array<bool, 3>& autoStates, DWORD tick, bool force);

  const bool m_bArgument;
  const int m_nKind;
  bool m_bStarted = false;
  bool m_bTimedOut = false;
  DWORD m_dwLastStatus = 0;
  int m_nInterlock = kInterlockNotSatisfied;
  std::array<bool, 3> m_abAuto = {false, false, false};
  std::array<bool, 3> m_abAutoArmed = {false, false, false};
};
