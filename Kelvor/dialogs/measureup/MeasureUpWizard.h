#pragma once
// The engine of the 3D measure-up wizards: a modal soft-key dialog that shows its entries one page
// after the other, in order (there is no way back). A page may ask the height of the measuring
// pole, show how far the machine body has swung, or measure a point; OK checks the page and moves
// on, and past the last page every entry's result is stored in one change set and configuration
// change 1 is announced. Esc after the first page asks before it leaves, and leaves nothing
// stored. While the wizard is open, UI event 78 says so (1 on opening, 0 on every way out).
// Subclasses add their entries, run the measurements and feed the rotation tracker from their
// timer. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/measureup/MeasureUpGeometry.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "settings/AppSettings.h"

class CActionMessageWindow;
class CAntennaPositionDetails;
class CProgress;
class CQYJSensorData;

namespace measureup {

// What a GNSS page asks of the receivers while it measures: their static or kinematic mode, the
// function-instance bits they take, and whether the master changes its bits too.
struct CGNSSRequirements {
  int m_nMode = 1;  // kinematic
  unsigned m_uFunctionInstanceBits = 0;
  bool m_bChangeMaster = false;
};

// One page of a measure-up wizard and the point it measures.
class C3DMeasureUpEntry {
 public:
  // A page that does not need live observations lets OK through while its sensor is silent.
  enum EFlags : unsigned { eAsksPoleHeight = 1, eShowsRotation = 2, eIsMeasurement = 4, eNoLiveObservations = 8 };
  // What an observation did to the measurement: 0 the page takes no such reading, 1 complete,
  // 2 in progress, 3 failed (the failure text says why).
  enum EObservation : int { eNotTaken = 0, eComplete = 1, eInProgress = 2, eFailed = 3 };
  // Writes a measured point into the change set.
  using Target = std::function<void(const C3DCoord& point, store::CChangeSet* changes)>;

  // targetName: the setting the target writes, for the log.
  C3DMeasureUpEntry(std::string caption, std::string heading, std::string text, unsigned flags, Target target = nullptr,
                    std::string targetName = {});
  virtual ~C3DMeasureUpEntry() = default;

  // The vertical distance to take off the measured point on a pole page (1e308: the pole height).
  virtual double GetHeightReduction() const { return m_dPoleHeight; }
  virtual void OnEnter() {}
  virtual void OnLeave() {}
  // Clears the observation clock and the measured point.
  virtual void Reset();
  virtual std::string GetMeasuringText() const { return "Measuring"; }
  // Whether OK may leave this page; textOut says why not.
  virtual bool CanProceed(std::string* /*textOut*/) { return true; }
  // What the receivers must do while this page measures; the base asks nothing of them.
  virtual void GetRequirements(CGNSSRequirements* /*requirements*/) const {}
  // One total-station reading for the measurement: the percent done, a failure text on
  // eFailed, and an action text to show over the progress while it is not empty.
  virtual int ProcessQYJObservation(const CQYJSensorData& /*reading*/, int* /*percent*/, std::string* /*failureText*/,
                                    std::string* /*actionText*/) {
    return eNotTaken;
  }
  // The same for one GNSS antenna reading.
  virtual int ProcessGNSSObservation(const CAntennaPositionDetails& /*reading*/, int* /*percent*/,
                                     std::string* /*failureText*/, std::string* /*actionText*/) {
    return eNotTaken;
  }
  virtual bool IsGNSSObservationUsable(const CAntennaPositionDetails& /*reading*/) const { return false; }
  virtual bool IsQYJObservationUsable(const CQYJSensorData& /*reading*/) const { return false; }

  // The observation clock (program ticks): the first call starts it and answers 0, later ones
  // answer the time since the start, not counting paused gaps.
  DWORD StartOrReadClock();
  void PauseClock();

  // The measured point; on a pole page its height less the height reduction.
  C3DCoord GetResult() const;
  void StoreResult(store::CChangeSet* changes) const;
  // Logs the measured point against its target's name; nothing for an entry without a target.
  void LogMeasuredVector() const;
  void SetMeasured(const C3DCoord& point) { m_measured = point; }
  void SetPoleHeight(double metres) { m_dPoleHeight = metres; }
  void SetText(std::string text) { m_strText = std::move(text); }
  double GetPoleHeight() const { return m_dPoleHeight; }

  const std::string& GetCaption() const { return m_strCaption; }
  const std::string& GetHeading() const { return m_strHeading; }
  const std::string& GetText() const { return m_strText; }
  bool AsksPoleHeight() const { return (m_uFlags & eAsksPoleHeight) != 0; }
  bool ShowsRotation() const { return (m_uFlags & eShowsRotation) != 0; }
  bool IsMeasurement() const { return (m_uFlags & eIsMeasurement) != 0; }
  bool NeedsLiveObservations() const { return (m_uFlags & eNoLiveObservations) == 0; }
  bool HasTarget() const { return m_target != nullptr; }

 private:
  std::string m_strCaption, m_strHeading, m_strText;
  unsigned m_uFlags;
  Target m_target;
  std::string m_strTargetName;
  C3DCoord m_measured = GetInvalidCoord();
  double m_dPoleHeight = 1e308;
  DWORD m_dwClockStart = 0;  // 0: not started
  DWORD m_dwLastReading = 0;
};

// The body's pitch and roll (radians, wrapped into [-pi, pi); 1e308 unknown) from the sensor
// records, by the ExcavatorBodySensor code: 0 the body sensor's pitch and roll (record 44), 1 the
// pitch sensor alone (26), 2 the pitch sensor and the machine roll sensor (26, 32), 3 the cab
// rotation sensor's pitch and roll (92). A missing record or value leaves its angle unknown.
void ReadBodyAngles(const CCANSensorDiagnostics* diagnostics, int bodySensor, double* pitch, double* roll);

class C3DMeasureUpWizard : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 83;
  static constexpr int kHeadingControl = 20587;
  static constexpr int kInstructionControl = 584;
  static constexpr int kLabelControl = 590;
  static constexpr int kPoleHeightEdit = 539;
  static constexpr int kRotationControl = 625;
  static constexpr int kUnitControl = 593;
  static constexpr DWORD kTimerMs = 200;
  static constexpr int kHeadingFontSlot = 10;
  // An action message stays over the progress for at least this long.
  static constexpr DWORD kActionMessageMinimumMs = 1000;
  static constexpr const char* kPoleHeightKey = "Machine.Dimensions.Hex.RangePoleHeight";
  // "The pole height with pole adaptor must be between %1 and %2."
  static constexpr UINT kPoleHeightErrorText = 4262;

  explicit C3DMeasureUpWizard(CWnd* parent);
  ~C3DMeasureUpWizard() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  size_t GetCurrentIndex() const { return m_nCurrent; }
  C3DMeasureUpEntry* GetCurrentEntry() const;
  CHeadingRotationTracker& GetTracker() { return m_tracker; }
  double GetBodyPitch() const { return m_dBodyPitch; }
  double GetBodyRoll() const { return m_dBodyRoll; }
  // The measurement's progress dialog while it runs, else null.
  CProgress* GetProgress() const { return m_pProgress; }
  bool IsStopped() const { return m_bStop; }

 protected:
  void AddEntry(std::unique_ptr<C3DMeasureUpEntry> entry) { m_entries.push_back(std::move(entry)); }
  virtual void SetUpSoftkeys() {}
  // Reads the body's pitch and roll from the newest sensor diagnostics of the last second; true.
  // Subclasses decide what an unknown angle means.
  virtual bool CheckFirstPage();
  // Whether the results may be stored; past the last page a wizard whose results are not (a
  // point or angle that is no finite value) says so, stores nothing and ends with Cancel.
  virtual bool AreResultsStorable() const { return true; }
  virtual void StoreResults(store::CChangeSet* changes);
  virtual void OnTimerTick() = 0;
  // 1 success, 2 failure (the page stays, its entry reset).
  virtual int RunMeasurement() = 0;
  // The rotation tolerance in whole degrees.
  virtual int GetRotationTolerance() const { return 10; }
  // Clears the stop flag and goes back to the first page with every entry reset.
  void Restart();
  // Set when the measurement must be abandoned: subclasses ignore readings until Restart.
  void Stop() { m_bStop = true; }

  // Runs the measurement's progress dialog modally over the wizard: the title "Measuring", the
  // page's measuring text over `line`, and the status. 1 when it ended with OK (the measurement
  // is complete), 2 on Esc or when it could not be shown.
  int RunProgress(const std::string& line, const std::string& status);
  // Ends the running progress dialog: OK for a complete measurement, Cancel for a failed one.
  void EndProgress(bool complete);
  // Shows `text` over the running progress dialog, or hides the message (kept up for its
  // minimum time) when `text` is empty.
  void ShowActionMessage(const std::string& text);

 private:
  void ShowEntry(const C3DMeasureUpEntry& entry);
  void ShowPoleHeight();
  bool ReadPoleHeight();
  void NextEntry();
  void MeasureCurrentEntry();
  void LeaveOpenEvent();

  CQM_Edit m_poleHeight;
  std::vector<std::unique_ptr<C3DMeasureUpEntry>> m_entries;
  size_t m_nCurrent = 0;
  CHeadingRotationTracker m_tracker;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  const int m_nBodySensor;
  double m_dBodyPitch = 1e308;
  double m_dBodyRoll = 1e308;
  bool m_bOpenEventPublished = false;
  bool m_bMeasuring = false;
  bool m_bStop = false;
  CProgress* m_pProgress = nullptr;
  std::unique_ptr<CActionMessageWindow> m_pActionMessage;
};

}  // namespace measureup
