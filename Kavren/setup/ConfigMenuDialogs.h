#pragma once
// The small dialogs the paving configuration menu opens directly: the controller-output test,
// the machine-stop test, the mast slope sensor calibration (a sensor list and one dialog per
// mast), the manual mast extensions, the steering guidance distance, the machine radio, the units
// sheet and the About page; and the entries only they use. Every dialog runs modally on the UI
// thread, built on the stack of its Show function.
//
// Two dialogs the menu also offers live elsewhere and are reached through hooks the application
// sets: the mast sensor calibration request (one entry of the slope sensor dialog) and the
// controller output calibration. A hook left empty logs that the part is not there.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/messages/DirectValveDrive.h"
#include "Kavren/setup/ControllerOutputCalibration.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "devices/framework/Request.h"
#include "host/mfc/Ctrls.h"

class CDeviceInfoResponse;
class CSensorDiagnosticsData;

namespace setup::ConfigMenuDialogs {

// ---- hooks ----

// What the mast sensor calibration request entry is built from: the sensor's device (72 left,
// 73 right), its side (1, 2), and the operator's reference angles in radians, read when the
// request is built.
struct SGrunoCalibration {
  int m_nDevice;
  int m_nSide;
  std::function<double()> referencePitch;
  std::function<double()> referenceCrossSlope;
};
using GrunoCalibrationFactory = std::function<std::unique_ptr<UI::CEntry>(const SGrunoCalibration&)>;
// Empty: the slope sensor dialog's OK logs that the calibration is not there and stays open.
void SetGrunoCalibrationFactory(GrunoCalibrationFactory factory);

// What the About page shows of the program: its version and build date, and the operating
// hours counter's total in minutes, and the unit's serial number. Empty: "N/A", 0 and the
// unit's own serial number ("NoSerial" when there is none).
struct SAboutInformation {
  std::function<std::string()> version;
  std::function<double()> operatingMinutes;
  std::function<std::string()> serialNumber;
};
void SetAboutInformation(SAboutInformation information);
// The About page's text, lines separated by CR LF.
std::string AboutText();

// ---- menu commands ----

void ShowControllerOutputsTest();
void ShowMachineStopTest();
void ShowCalibrateSensors();
void ShowMastExtensions();
void ShowSteeringGuidance();
void ShowMachineRadioConfiguration();
void ShowUnitsSheet();
void ShowAboutPage();

// ---- the controller-output test ----

struct SControllerChoice {
  UINT m_nName;  // the list item's text
  int m_nIndex;  // the controller index the drive record names
};
// The controllers of the machine type and model, in list order; the first is preselected.
std::vector<SControllerChoice> ControllerChoices();

// Drives one controller's output while the dialog is open, through the shared direct drive: the
// record starts at the output's null point, is renewed every 200 ms from the dialog's timer (the
// receiving interface ends a drive not renewed for 500 ms, so a stalled UI thread stops the
// valve) and is ended with the empty record however the dialog closes. Its two momentary keys
// drive away from the null point; one that sends neither a repeat nor a release for 500 ms counts
// as released. Run it with Run.
class CControlOutputDialog : public CDirectDriveDialog {
 public:
  static constexpr UINT kDialogId = 120;
  static constexpr int kMagnitude = 200;

  CControlOutputDialog(UINT name, int index);
};

// ---- the machine-stop test ----

class CEStopTestDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 122;
  static constexpr int kText = 275;
  static constexpr int kState = 276;

  CEStopTestDialog();
  ~CEStopTestDialog() override;
  // Asks the emergency stop trigger to stop the machine; the answer shows in the state text.
  void Stop();

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

 private:
  void ShowState(UINT text);
  std::shared_ptr<const CRequest> m_pRequest;
};

// ---- entries ----

// Fills %1 and %2 of the dialog's caption.
class CModifyCaption : public UI::CEntry {
 public:
  CModifyCaption(std::string first, std::string second);
  void Initialise(CWnd* dialog) override;

 private:
  std::string m_strFirst, m_strSecond;
};

// A double typed into an edit that no key holds: digits and "." (and the signs unless unsigned);
// absent (1e308) when empty.
class CFreeSharedDoubleEntry : public UI::CEntry {
 public:
  static constexpr double kNone = 1e308;
  CFreeSharedDoubleEntry(int control, bool unsignedInput, bool required, UINT message);
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  // The edit's number in display units; 1e308 when empty or unreadable.
  double GetDisplayValue() const;

 protected:
  int m_nControl;
  bool m_bUnsigned;
  bool m_bRequired;
  UINT m_nMessage;
  CQM_Edit m_edit;
};

// An angle edit in degrees (the sign inverted when asked) with exclusive limits in radians.
class CFreeSlopeEditEntry : public CFreeSharedDoubleEntry {
 public:
  CFreeSlopeEditEntry(int control, bool invert, double initial, double lower, double upper, int decimals,
                      bool unsignedInput, bool required, UINT message);
  void Initialise(CWnd* dialog) override;
  bool CanProceed() override;
  bool HasChanged() override;
  // Radians, the inversion undone; 1e308 when empty.
  double GetValue() const;

 private:
  double ToDisplay(double radians) const;
  std::string Format(double radians) const;
  bool m_bInvert;
  double m_dInitial, m_dLower, m_dUpper;
  int m_nDecimals;
};

// The label, value and unit controls of one live reading, in degrees.
class CSensorReadingRow {
 public:
  static constexpr DWORD kMaximumAgeMs = 1000;
  CSensorReadingRow(int label, int value, int unit, bool invert)
      : m_nLabel(label), m_nValue(value), m_nUnit(unit), m_bInvert(invert) {}
  void Create(CWnd* dialog, UINT labelText) const;
  // A reading under 1000 ms old shows its value, any other "N/A".
  void Update(CWnd* dialog, double radians, DWORD stamp, DWORD now) const;

 private:
  int m_nLabel, m_nValue, m_nUnit;
  bool m_bInvert;
};

// Asks the I/O manager for the device list when the dialog comes up and holds OK until the
// answer is in; a device the check finds missing shows the message box and cancels the dialog,
// and so does a failing answer (time-out 4 included), which leaves the device's state unknown.
class CCheckRequiredDevices : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  static constexpr LONG kDeviceList = 66;
  CCheckRequiredDevices(UINT title, UINT text, UINT whatToDo);
  ~CCheckRequiredDevices() override;
  void Initialise(CWnd* dialog) override;
  void Proceed(UI::CProceedObject* proceed) override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  virtual bool IsDeviceMissing(const CDeviceInfoResponse& response) const = 0;
  bool IsDone() const { return m_bDone; }

 private:
  UINT m_nTitle, m_nText, m_nWhatToDo;
  std::shared_ptr<const CRequest> m_pRequest;
  UI::CProceedObject* m_pHeld = nullptr;
  bool m_bDone = false;
};

// The mast slope sensor of one side: missing when listed in a state other than connected (3); a
// sensor the list does not hold does not count.
class CCheckGrunoCalibrationRequiredDevices : public CCheckRequiredDevices {
 public:
  explicit CCheckGrunoCalibrationRequiredDevices(int side);
  bool IsDeviceMissing(const CDeviceInfoResponse& response) const override;

 private:
  int m_nSide;
};

class CCalibrateSlopeSensorDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4081;
  static constexpr DWORD kRefreshMs = 500;
  explicit CCalibrateSlopeSensorDialog(int side);
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // One refresh from the diagnostics block (null: none young enough).
  void Refresh(const CSensorDiagnosticsData* data, DWORD now);
  CFreeSlopeEditEntry* LeanIn() const { return m_pLeanIn; }
  CFreeSlopeEditEntry* LeanBack() const { return m_pLeanBack; }

 private:
  int m_nSide;
  CFreeSlopeEditEntry* m_pLeanIn = nullptr;
  CFreeSlopeEditEntry* m_pLeanBack = nullptr;
  CSensorReadingRow m_leanInRow;
  CSensorReadingRow m_leanBackRow;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

// The request of the radio settings (kind 18): channel in the low byte, network ID in the high.
class CRadioSettingsRequest : public CRequest {
 public:
  static constexpr LONG kKind = 18;
  static constexpr DWORD kTimeoutMs = 5000;
  CRadioSettingsRequest(int channel, int networkId);
  uint32_t m_nReserved = 0;
  uint16_t m_wChannelAndNetwork;
  uint8_t m_bEnd = 0xFF;
};

}  // namespace setup::ConfigMenuDialogs
