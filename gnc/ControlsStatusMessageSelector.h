#pragma once
// CControlsStatusMessageSelector: gathers what explains the state of automatic blade control
// (design loading, position accuracy, device errors, valves still to calibrate, the design state,
// the machine interlock, control errors and side-shift guidance) and, whenever one of them
// changes, picks the one status message that matters most. A new code goes to the run screen as
// a flashing message and onto the CAN bus as a debug frame. Lives on the I/O manager thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CMachinePositionStatus;

class CControlsStatusMessageSelector {
 public:
  // The debug frame carrying the chosen code in its one data byte.
  static constexpr uint32_t kDebugFrameId = 0x18FFFF19;

  // Status inputs; other values change nothing.
  enum EStatusInput : int {
    eSustainedErrorOn = 1,
    eSustainedErrorOff = 2,
    eLargeErrorOn = 3,
    eLargeErrorOff = 4,
    eOffDesignInput = 5,
    eOnDesignInput = 6,
    eNoDesignInput = 7,
    eFirstValveToCalibrate = 8,  // 8..13: a valve still to calibrate
    eLastValveToCalibrate = 13,
    eAllValvesCalibrated = 14,
    eDeviceStatusOn = 15,  // the device status monitor
    eDeviceStatusOff = 16,
    eFirstSideShiftInput = 17,  // 17..22: side-shift guidance
    eNoSideShiftGuidance = 22,
  };
  void SetStatusInput(int input);
  // What the machine interlock has to say, as the controls state manager judges it.
  enum EInterlockDisplay : int {
    eInterlockDisplayNone = 0,
    eInterlockDisplayNoActivity = 1,
    eInterlockDisplayServiceMode = 2,
    eInterlockDisplayAssumedServiceMode = 3,
    eInterlockDisplayAutoNotAllowed = 4,
  };
  void SetNoGuidanceSource(bool noSource);
  // For tests: the controls state manager passes on no design-data-loading state, so the program
  // keeps the flag clear.
  void SetDesignStateLoading(bool loading);
  void SetInterlockDisplay(int interlock);
  void SetDeviceErrorText(const std::string& text);
  void SetDesignLoading(bool loading);

  // Picks the code from the facts and the newest machine position status; publishes a change.
  void Refresh();
  // The debug frame goes out only while this allows it (never without one).
  void SetDebugFrameGate(std::function<bool()> gate) { m_debugFrameGate = std::move(gate); }
  // Withdraws a message still showing and forgets the device error text.
  void ClearOnShutdown();

  int GetCurrentCode() const { return m_nCurrentCode; }

 private:
  int SelectCode(const CMachinePositionStatus* status) const;
  int GuidanceCode() const;
  void Publish(int code, const std::string& text);

  bool m_bNoGuidanceSource = true;
  int m_nSideShiftInput = eNoSideShiftGuidance;
  bool m_bDesignStateLoading = false;
  bool m_bSustainedControlError = false;
  bool m_bLargeControlError = false;
  bool m_bOffDesign = false;
  bool m_bNoDesign = false;
  int m_nValveCalibrationCode = 0;
  int m_nInterlockDisplay = eInterlockDisplayNone;
  bool m_bDesignLoading = false;
  bool m_bDeviceStatus = false;
  std::string m_deviceErrorText;
  int m_nCurrentCode = 0;
  std::function<bool()> m_debugFrameGate;
};
