#pragma once
// What the application layer asks of subsystems that are not in this build yet: the controls
// state manager (reached through the I/O manager), the vertical guidance settings, the operator
// options list and the screen-snap result of the system snapshot. Each is a process-wide hook
// that its owner registers at start-up; until then a default answers that changes nothing:
//   - controls: no device status is handed on, no control mode is selected, nothing is resumed,
//     so no valve can move because of a default;
//   - guidance method: not known (kGuidanceMethodUnknown); guidance sensors: none (the vertical
//     guidance settings register both at start-up, Kelvor/app/VerticalGuidanceServices.h);
//   - operator options: every option off;
//   - screen-snap results: logged and dropped.
// The beeper and the pop-up switch are the program's own: the application registers both (no
// beeper: silent; no pop-up query: pop-ups allowed), the pop-ups from the command line's politeui
// switch.
//
// Registering null restores the default. Hooks are read under one lock, so an owner may register
// while other threads ask; a registered hook must not register hooks itself.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "host/win/WinTypes.h"

class CBeeper;

// ---- Controls state manager ----
class CControlsRelay {
 public:
  virtual ~CControlsRelay() = default;
  // The unique-id kinds of the required devices that are not responding; automatic control is
  // blocked while the set is not empty.
  virtual void ReportDeviceStatus(const std::set<LONG>& notResponding) = 0;
  virtual void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) = 0;
  virtual void ResumeNormalControl() = 0;
};
void SetControlsRelay(std::shared_ptr<CControlsRelay> relay);
// Each reports, on the first call without a relay, that the controls are not there.
void RelayDeviceStatusToControls(const std::set<LONG>& notResponding);
void RelaySelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding);
void RelayResumeNormalControl();

// ---- Vertical guidance settings ----
enum EGuidanceSide : int { eGuidanceLeft = 0, eGuidanceRight = 1, eGuidanceCurrent = 2 };
constexpr int kGuidanceMethodUnknown = -1;
// A side's guidance source (0 none ... 4 the sonic tracer), or the current vertical guidance
// method (0 to 19) for eGuidanceCurrent.
void SetVerticalGuidanceMethodSource(std::function<int(EGuidanceSide side)> source);
int GetVerticalGuidanceMethod(EGuidanceSide side);
// Whether the vertical guidance settings have a sensor on the left (right) side; false while no
// source is registered.
void SetVerticalGuidanceSensorSource(std::function<bool(EGuidanceSide side)> source);
bool HasVerticalGuidanceSensor(EGuidanceSide side);

// ---- Operator options ----
// The operator options list's enabled test of an option id.
void SetOperatorOptionsQuery(std::function<bool(int option)> query);
bool IsOperatorOptionEnabled(int option);
// Whether an options list answers (a query is registered).
bool HasOperatorOptionsList();
// The list's selected test of an option id: what operators get, without manager mode's
// all-options override. False while no list is registered.
void SetOperatorOptionSelectedQuery(std::function<bool(int option)> query);
bool IsOperatorOptionSelected(int option);

// ---- Pop-ups ----
// The application object's answer: false when the command line's politeui switch forbids pop-up
// messages. AllowsPopupMessages is true while no query is registered (no application object).
void SetPopupMessagesQuery(std::function<bool()> query);
bool AllowsPopupMessages();

// ---- Beeper ----
// The program's beeper (not owned; must outlive its registration). Without one nothing sounds.
void SetProgramBeeper(CBeeper* beeper);
// `once` plays the pattern a single time whatever its settings.
void PlayProgramBeep(int pattern, bool once = false);
// Switches a pattern on or off (not stored); answers whether it was on. False without a beeper.
bool SwitchProgramBeepPattern(int pattern, bool on);

// ---- Screen-snap result ----
// Publishes the result of a system screen snap: the picture file, its description and whether
// the snap succeeded.
void SetScreenSnapResultPublisher(
    std::function<void(const std::string& pictureFile, const std::string& description, bool success)> publisher);
void PublishScreenSnapResult(const std::string& pictureFile, const std::string& description, bool success);
