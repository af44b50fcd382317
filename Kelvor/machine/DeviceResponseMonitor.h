#pragma once
// The device response monitor of the main window: keeps the set of required devices that do not
// (yet) respond or that failed, hands it to the controls state manager (which blocks automatic
// blade control while the set is not empty), and tells the operator in a modal box when a
// required device does not respond, fails its configuration, has old firmware, conflicts with
// another device, or when the two GNSS receivers run mismatched firmware. It also relays the run
// screen's control-mode events to the controls state manager, so that the set travels with every
// mode change.
//
// UI thread only: the main window forwards the connection infos, configuration changes and
// run-screen events to it (none in demonstration mode) and calls CheckPending on each tick of its
// timer. Program time is the program tick.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CDeviceHandlerConnectionInfo;

// What the monitor reads of a device handler's connection info.
struct CDeviceConnectionRecord {
  LONG m_lKind = 0;          // unique-id kind of the device; 0 = no device expected
  LONG m_lState = 3;         // 0 not responding, 1 responding, 2 configuration failed, 3 connected,
                             // 4 incompatible firmware
  LONG m_lRequirement = 0;   // 2 = required
  LONG m_lReceiverModel = 0; // GNSS receiver model code
  bool m_bConflict = false;
  bool m_bFirmwareMismatch = false;
  std::string m_strName;
};

// The monitor's view of the rest of the program.
class CDeviceResponseMonitorServices {
 public:
  virtual ~CDeviceResponseMonitorServices() = default;

  // The current connection records of every device handler of the I/O manager.
  virtual std::vector<CDeviceConnectionRecord> CollectConnectionRecords() = 0;
  // The controls state manager, under the I/O manager's instance lock.
  virtual void ReportDeviceStatusToControls(const std::set<LONG>& notResponding) = 0;
  virtual void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) = 0;
  virtual void ResumeNormalControl() = 0;

  // A modal box on the UI thread; the button pressed, 1 for OK.
  virtual int ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo) = 0;
  virtual void PlayBeep(int pattern, int flag) = 0;
  virtual bool IsOperatorOptionEnabled(int option) = 0;
  virtual bool AllowsPopupMessages() = 0;
  virtual bool IsJxoMode() = 0;

  virtual bool IsUsingBladePitchSensor() = 0;
  virtual bool IsUsingBladeCrossSlopeSensor() = 0;
  // 0 to 15; negative while the guidance settings are not known, which keeps a side's sonic
  // tracers in the set.
  virtual int GetLeftVerticalGuidanceMethod() = 0;
  virtual int GetRightVerticalGuidanceMethod() = 0;
  // The current excavator bucket is a tilt bucket (its tilt value is 0 or 1).
  virtual bool IsCurrentBucketTiltBucket() = 0;
};

// What the monitor gets while the program has registered no services: the machine's own answers
// where the machine knows them (the device handlers' connection records, jxo mode, the blade
// sensors, the bucket), and elsewhere answers that change nothing: no device status reaches the
// controls and no control mode is selected or resumed (so no valve can move because of a
// default), no beep, every operator option off, pop-ups allowed but each box written to the log
// instead of shown (answer 0, no button), and the guidance methods not known (which keeps the
// sonic tracers in the set). The program's services derive from it.
class CDeviceResponseMonitorDefaults : public CDeviceResponseMonitorServices {
 public:
  std::vector<CDeviceConnectionRecord> CollectConnectionRecords() override;
  void ReportDeviceStatusToControls(const std::set<LONG>& notResponding) override;
  void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) override;
  void ResumeNormalControl() override;
  int ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo) override;
  void PlayBeep(int, int) override {}
  bool IsOperatorOptionEnabled(int) override { return false; }
  bool AllowsPopupMessages() override { return true; }
  bool IsJxoMode() override;
  bool IsUsingBladePitchSensor() override;
  bool IsUsingBladeCrossSlopeSensor() override;
  int GetLeftVerticalGuidanceMethod() override { return -1; }
  int GetRightVerticalGuidanceMethod() override { return -1; }
  bool IsCurrentBucketTiltBucket() override;
};

// The application registers the program's services (the I/O manager, the controls, the beeper,
// the command line and the settings) at start-up; null restores the defaults. Any thread may
// register while monitors ask.
void SetDeviceResponseMonitorServices(std::shared_ptr<CDeviceResponseMonitorServices> services);
// Services that pass each call to whatever is registered at the moment of the call, so that a
// monitor may be made before the program registers its services or outlive their registration.
CDeviceResponseMonitorServices& GetDeviceResponseMonitorServices();

class CDeviceResponseMonitor {
 public:
  // Time after a configuration rebuild during which devices only join the set, without a box.
  static constexpr DWORD kGracePeriodMs = 1500;

  explicit CDeviceResponseMonitor(CDeviceResponseMonitorServices& services = GetDeviceResponseMonitorServices());
  CDeviceResponseMonitor(const CDeviceResponseMonitor&) = delete;
  CDeviceResponseMonitor& operator=(const CDeviceResponseMonitor&) = delete;

  void OnConnectionInfo(const CDeviceConnectionRecord& info);
  void OnConnectionInfo(const CDeviceHandlerConnectionInfo& info);
  void OnConfigurationChange(unsigned int change, unsigned int parameter);
  void OnSimpleUIEvent(unsigned int event, unsigned int parameter);
  void CheckPending();
  // Run-screen event 78: on while certain set-up screens are open.
  void StepSuppressCount(bool on);

  const std::set<LONG>& GetNotRespondingSet() const { return m_notResponding; }
  LONG GetControlMode() const { return m_lControlMode; }
  DWORD GetArmedTick() const { return m_dwArmedTick; }
  LONG GetSuppressionCount() const { return m_lSuppressionCount; }
  bool IsBusy() const { return m_bBusy; }

 private:
  void Rebuild();
  // Takes out of the set the kinds whose current records all answer (published when any went).
  void DropDevicesAnsweringNow();
  void PublishSet();
  void Report(const CDeviceConnectionRecord& info);
  int ShowNotRespondingBox();
  // The what-to-do line that offers the diagnostics screen when operator option 54 allows it.
  std::string GetDiagnosticsWhatToDo();
  void OpenDiagnosticsIfAsked(int answer);

  CDeviceResponseMonitorServices& m_services;
  bool m_bBusy = false;
  LONG m_lSuppressionCount = 0;
  std::set<LONG> m_notResponding;
  LONG m_lControlMode = 0;
  DWORD m_dwArmedTick = 0;  // 0 = not armed
};

// The monitor's view of a device handler's connection info.
CDeviceConnectionRecord MakeDeviceConnectionRecord(const CDeviceHandlerConnectionInfo& info);

// The lowest GNSS receiver firmware that both receivers must run: 3.90 for receiver models 49,
// 50 and 52, 1.50 for the others, as a version word (major in bits 16 to 23, minor in 24 to 31).
DWORD GetMinimumReceiverFirmwareVersion(LONG receiverModel);
