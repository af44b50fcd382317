// The tracking total station's instrument side: the command pump's reactions, the instrument's
// start and searches, its word values and its status lines.

#include <cmath>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJStationRecord.h"
#include "devices/handlers/QYJStatusCodes.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/schema/SensorSections.h"

namespace {

// Drives the instrument through a queue of text commands and turns what comes back into handler
// states. StartQYJ and the search methods fill the queue; DoCommands passes each answer to Pump
// and sends a finished command to OnCommandCompleted or OnCommandFailed, which choose the next
// state. Word values go through ProcessParameterResponse into m_info and the search windows, while
// status lines go to the two ReactTo methods, which may change state or empty the queue. The paths
// share m_nLastCommandState and m_dwLastTrackingTick, so the order of the assignments matters.
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxStatusLines = 16;
// Also fed in by ProcessParameterResponse, so that a word reporting a low battery takes the same
// path as a status line with this code.
constexpr int kBatteryLowCode = 8;

const char* const kBenchHeightKey = "Operation.VGSettings.General.BenchHeight";
const char* const kBenchHeightAdjustmentKey = "Operation.VGSettings.General.BenchHeightAdjustment";

// The handler keeps angles in radians, but the aim command takes gon: pi / 2 gives 100, a full
// circle 400.
double ToGon(double radians) { return radians * 200 / kPi; }

// May return null; callers then skip the stored settings and carry on.
CKelvorRegKey* GPSKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetGPSRegKey() : nullptr;
}

}  // namespace

// --- Queueing -------------------------------------------------------------------------------

CQYJCommandQueue::CLastMeasurement CQYJCANSensorHandler::LastMeasurement(DWORD tick) const {
  CQYJCommandQueue::CLastMeasurement last;
  last.m_dHorizontal = m_last.m_dHorizontal;
  last.m_dZenith = m_last.m_dZenith;
  last.m_dDistance = m_last.m_dDistance;
  // Zero means no tracking since the start, so it is tested on its own. The unsigned difference
  // stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  last.m_bRecent = m_dwLastTrackingTick != 0 && tick - m_dwLastTrackingTick <= m_dwModifiedWindowTimeout;
  return last;
}

CQYJCommandQueue::CSearchSettings CQYJCANSensorHandler::SearchSettings() const {
  CQYJCommandQueue::CSearchSettings settings;
  settings.m_dWindowWidth = m_dWindowWidth;
  settings.m_dWindowHeight = m_dWindowHeight;
  settings.m_nAutoFindTimeout = m_nAutoFindTimeout;
  settings.m_nTargetFoundTimeout = m_nTargetFoundTimeout;
  return settings;
}

int CQYJCANSensorHandler::PrepareWindow(bool full, bool front) {
  return m_commands.PrepareWindow(full, front, m_fullWindow, m_modifiedWindow, LastMeasurement(GetCurrentTickCount()),
                                  SearchSettings());
}

// The command state goes back to idle first, so that the result of an earlier command is not taken
// for the result of this search.
void CQYJCANSensorHandler::StartSearch(bool fullWindow) {
  m_nLastCommandState = kCommandIdle;
  m_info.m_nSearchState = 0;
  m_info.m_nSearchState = m_commands.AppendSearch(fullWindow, m_fullWindow, m_modifiedWindow,
                                                  LastMeasurement(GetCurrentTickCount()), SearchSettings());
}

void CQYJCANSensorHandler::QueueAimAtLastPosition() {
  // The distance stands for the whole measurement: without one there is nothing to aim at, and no
  // command is queued.
  if (m_last.m_dDistance == kNoValue) return;
  m_info.m_nSearchState = 0;
  m_commands.PushBack(CQYJCommand::AimAt(ToGon(m_last.m_dHorizontal), ToGon(m_last.m_dZenith), m_nTargetFoundTimeout));
}

void CQYJCANSensorHandler::StartQYJ(DWORD tick) {
  ChangeState(tick, eQYJ155StateWaitingForQYJ, 600);
  // Makes LastMeasurement report the old measurement as not recent until the instrument tracks
  // again.
  m_dwLastTrackingTick = 0;
  // Makes the next completed full-window command check the firmware version; see
  // OnCommandCompleted.
  m_bFirstStart = true;
  m_dwCommandStart = tick;
  // Holds until DoCommands starts a command, which puts that command's own total time here.
  m_dwCommandTimeout = 5000;
  m_commands.AppendStart(IsRadio900MHz());
}

void CQYJCANSensorHandler::ShutLinkDown(DWORD tick, int callSite) {
  ChangeState(tick, eQYJ155StateSetRadioOff, callSite);
  // Level status 3 also marks that the link was shut down for this reason: ReactToInstrumentStatus
  // tests it so that repeated reports do not begin the shutdown again.
  m_info.m_station.m_nLevelStatus = 3;
  EmptyQueue();
  m_nLastCommandState = kCommandFailed;
}

// --- The pump -------------------------------------------------------------------------------

void CQYJCANSensorHandler::DoCommands(DWORD tick, const BYTE* answer, int length) {
  if (m_commands.IsEmpty() || !m_pStack) return;
  // Must come before Pump, which may start the front command: a status remembered from an earlier
  // command must not count against the new one.
  if (!m_commands.Front().HasStarted()) m_nLastInstrumentStatus = 0;
  const CQYJPumpResult result = m_commands.Pump(tick, answer, length, *m_pStack);
  // Both time-outs follow the total time of the command just started, so a long search is given
  // longer than a short query.
  if (result.m_bStarted) {
    m_dwNoDataTimeout = static_cast<DWORD>(result.m_nTotalTimeout);
    m_dwCommandStart = tick;
    m_dwCommandTimeout = static_cast<DWORD>(result.m_nTotalTimeout);
  }
  // Stored before the reactions run, because OnCommandFailed may put it back to idle.
  m_nLastCommandState = result.m_nState;
  if (result.m_nState == eQYJCommandFailed) {
    OnCommandFailed(tick, result.m_command);
  } else if (result.m_nState == eQYJCommandCompleted) {
    OnCommandCompleted(tick, result.m_command);
  }
}

void CQYJCANSensorHandler::OnCommandFailed(DWORD tick, const CQYJCommand& command) {
  if (command.GetFlag() == EQYJCommandFlag::eSync) {
    // With automatic control a failed sync does not restart the link: only the front command is
    // dropped and the rest of the queue stays.
    if (m_bAutomaticControl) {
      m_nLastCommandState = kCommandIdle;
      m_commands.PopFront();
      return;
    }
    // Recent tracking shows that the link works, so only the sync is repeated. With a limit of
    // 1500 ms, tracking 900 ms ago leads to a retry, while exactly 1500 ms ago leads to the
    // restart below.
    if (m_dwLastTrackingTick != 0 && tick - m_dwLastTrackingTick < m_dwTrackingOkTimeout) {
      WriteTraceIfEnabled(kInfo, "%s: Sync command failed whilst tracking - retry command", GetName().c_str());
      EmptyQueue();
      QueueSync();
      return;
    }
  }
  WriteTraceIfEnabled(kInfo, "Restarting due to failed command %s", command.GetText().c_str());
  m_info.m_nSearchState = 0;
  EmptyQueue();
  // With a request pending the failed state is kept as its outcome; otherwise nothing waits for
  // it.
  if (!HasRequest()) m_nLastCommandState = kCommandIdle;
  ChangeState(tick, eQYJ155StateSetRadioOff, 601);
  RequestAddress(tick);
}

void CQYJCANSensorHandler::OnCommandCompleted(DWORD tick, const CQYJCommand& command) {
  switch (command.GetFlag()) {
    case EQYJCommandFlag::eSync:
      // Restarts the timer with 5000 ms for the wait for tracking data, in place of the sync's own
      // time.
      m_dwCommandStart = tick;
      m_dwCommandTimeout = 5000;
      ChangeState(tick, eQYJ155StateWaitingForTrackData, 602);
      m_dwLastTrackingStart = tick;
      break;
    case EQYJCommandFlag::eFullWindow: {
      // The flag is used up by the first full window after StartQYJ, even when the minor version
      // is unknown and the check is skipped. Full windows set after later searches go straight to
      // the automatic search state.
      const bool first = m_bFirstStart;
      m_bFirstStart = false;
      if (first && m_version.m_bMinor != CQYJInstrumentVersion::kUnknownMinor) {
        const CSoftwareVersionPair versions{CSoftwareVersion(static_cast<WORD>(m_version.m_uPrefix),
                                                             static_cast<BYTE>(m_version.m_uMajor), m_version.m_bMinor),
                                            CSoftwareVersion::UnknownThreePart()};
        // The versions are handed over before IsSoftwareVersionAcceptable is asked, so that the
        // answer is about this instrument.
        OnSoftwareVersionsReceived(versions, tick, true);
        ChangeState(
            tick, IsSoftwareVersionAcceptable() ? eQYJ155StateAutoSearch : eQYJ155StateInvalidQYJFirmwareVersion, 603);
      } else {
        ChangeState(tick, eQYJ155StateAutoSearch, 604);
      }
      break;
    }
    case EQYJCommandFlag::eSetWindow:
      // Saved on completion rather than on queueing, so a window command that failed leaves the
      // stored values alone. The values are in radians.
      if (CKelvorRegKey* gps = GPSKey()) {
        gps->SetDouble(regid::GPS::LastSearchWindowTop, m_modifiedWindow.m_dTop, eLogNever);
        gps->SetDouble(regid::GPS::LastSearchWindowBottom, m_modifiedWindow.m_dBottom, eLogNever);
        gps->SetDouble(regid::GPS::LastSearchWindowLeft, m_modifiedWindow.m_dLeft, eLogNever);
        gps->SetDouble(regid::GPS::LastSearchWindowRight, m_modifiedWindow.m_dRight, eLogNever);
      }
      break;
    case EQYJCommandFlag::eStation: StoreStationIfChanged(); break;
    // The search may have run with the modified window, so the full one is prepared again
    // afterwards.
    case EQYJCommandFlag::eSearch: PrepareWindow(true, true); break;
    default: break;
  }
}

// Compares the station with the one in the registry, not with a member, so an unchanged station
// keeps its bench across program restarts. Any difference found by IsSameAs, in height or
// coordinates, stores the new station and clears the bench.
void CQYJCANSensorHandler::StoreStationIfChanged() {
  CKelvorRegKey* gps = GPSKey();
  if (!gps) return;
  const C3DCoord stored = gps->GetCoord(regid::GPS::LastQYJStationCoord);
  const CQYJStationRecord last{gps->GetDouble(regid::GPS::LastQYJStationInstHeight), stored.x, stored.y, stored.z};
  const CQYJStationRecord now{m_info.m_station.m_dInstrumentHeight, m_info.m_station.m_dX, m_info.m_station.m_dY,
                              m_info.m_station.m_dZ};
  if (now.IsSameAs(last)) return;
  gps->SetDouble(regid::GPS::LastQYJStationInstHeight, now.m_dInstrumentHeight, eLogNever);
  gps->SetCoord(regid::GPS::LastQYJStationCoord, C3DCoord{now.m_dX, now.m_dY, now.m_dZ}, eLogNever);
  WriteTraceIfEnabled(kInfo, "%s: QYJ station changed; the bench taken from the old station no longer holds",
                      GetName().c_str());
  // The guidance library declares the bench keys (the bench height goes back to its default, no
  // bench); without it there is no bench to clear.
  store::CChangeSet changes;
  store::CKeyID<double> bench;
  if (bench.Find(store::GetAppSettings(), kBenchHeightKey)) bench.SetToDefault(&changes);
  store::CKeyID<double> adjustment;
  // The adjustment is set to zero explicitly, whereas the bench height returns to its declared
  // default.
  if (adjustment.Find(store::GetAppSettings(), kBenchHeightAdjustmentKey)) adjustment.SetValue(0.0, &changes);
}

// --- Words and status lines -----------------------------------------------------------------

void CQYJCANSensorHandler::LogWindows() {
  const auto log = [](const char* title, const CQYJSearchWindow& window) {
    // Converts a copy, so that logging leaves the handler's windows untouched.
    CQYJSearchWindow w = window;
    w.RadiansToGon();
    WriteTraceIfEnabled(
        kInfo, "%s,grads top,%.2f,bottom,%.2f,left,%.2f,right,%.2f, rads top,%.6f,bottom,%.6f,left,%.6f,right,%.6f",
        title, w.m_dTopGon, w.m_dBottomGon, w.m_dLeftGon, w.m_dRightGon, w.m_dTop, w.m_dBottom, w.m_dLeft, w.m_dRight);
  };
  log("Modified search window", m_modifiedWindow);
  log("Full search window", m_fullWindow);
}

void CQYJCANSensorHandler::StoreFullWindow() {
  CKelvorRegKey* gps = GPSKey();
  if (!gps) return;
  gps->SetDouble(regid::GPS::FullSearchWindowTop, m_fullWindow.m_dTop, eLogNever);
  gps->SetDouble(regid::GPS::FullSearchWindowBottom, m_fullWindow.m_dBottom, eLogNever);
  gps->SetDouble(regid::GPS::FullSearchWindowLeft, m_fullWindow.m_dLeft, eLogNever);
  gps->SetDouble(regid::GPS::FullSearchWindowRight, m_fullWindow.m_dRight, eLogNever);
}

// Copies the parser's whole set of values, not just the words in the latest text. The battery
// level and the window have conditions of their own.
void CQYJCANSensorHandler::ApplyWords(DWORD tick) {
  CQYJStationInfo& station = m_info.m_station;
  station.m_strId = m_words.m_strStationId;
  station.m_dInstrumentHeight = m_words.m_dInstrumentHeight;
  station.m_dX = m_words.m_dStationX;
  station.m_dY = m_words.m_dStationY;
  station.m_dZ = m_words.m_dStationZ;
  station.m_dScaleFactor = m_words.m_dScale;
  // The angle slots do not follow the word numbers from zero: 0 is word 21, and 1 to 4 are words
  // 190 to 193.
  station.m_dWord190 = m_words.m_adAngles[1];
  station.m_dWord191 = m_words.m_adAngles[2];
  m_info.m_dWord21 = m_words.m_adAngles[0];
  m_info.m_dWord192 = m_words.m_adAngles[3];
  m_info.m_dWord193 = m_words.m_adAngles[4];
  m_info.m_dWord11 = m_words.m_dWord11;
  m_info.m_strReferenceId = m_words.m_strReferenceId;
  m_info.m_dReferenceX = m_words.m_dReferenceX;
  m_info.m_dReferenceY = m_words.m_dReferenceY;
  m_info.m_dReferenceZ = m_words.m_dReferenceZ;
  // Taken once per reading. Without clearing the flag, any later answer would renew the read time
  // and could overwrite the zero set by a battery-low status with an old level.
  if (m_words.m_bBatteryRead) {
    m_words.m_bBatteryRead = false;
    station.m_bBatteryLevel = static_cast<BYTE>(m_words.m_nBatteryLevel);
    m_dwLastBatteryRead = tick;
  }
  m_version = m_words.m_version;
  if (m_words.HasWindow()) {
    switch (ClassifyWindowAnswer(m_fullWindow, m_modifiedWindow, m_words.m_window)) {
      case EQYJWindowAnswer::eAlreadyCorrect:
        WriteTraceIfEnabled(kInfo, "%s: QYJ already has the correct full search window", GetName().c_str());
        break;
      case EQYJWindowAnswer::eSetOurFull:
        WriteTraceIfEnabled(kInfo, "%s: Setting our FullWindow into QYJ", GetName().c_str());
        // The instrument holds another window than ours, so ours is queued to replace it;
        // m_fullWindow stays as it is.
        PrepareWindow(true, true);
        break;
      case EQYJWindowAnswer::eUpdateFull:
        // Here the instrument's window wins: it becomes the full window and is stored.
        m_fullWindow = m_words.m_window;
        WriteTraceIfEnabled(kInfo, "%s: Full search window updated", GetName().c_str());
        StoreFullWindow();
        break;
    }
    LogWindows();
  }
  // Last, so that validity is judged on the station values just copied.
  UpdateDataValid();
}

int CQYJCANSensorHandler::ProcessParameterResponse(DWORD tick, const std::string& text) {
  // Runs before parsing, so it takes effect even if no word is recognised. A battery level parsed
  // from the same text is applied afterwards and replaces the zero set here.
  if (text.find("V,10=1") != std::string::npos) ReactToInstrumentStatus(tick, kBatteryLowCode);
  const int recognised = m_words.Parse(text, GetName().c_str());
  if (recognised > 0) ApplyWords(tick);
  return recognised;
}

void CQYJCANSensorHandler::ProcessStatusLines(DWORD tick, const std::string& text) {
  CQYJStatusLine lines[kMaxStatusLines];
  const int count = ParseQYJStatusLines(text, lines, kMaxStatusLines);
  // Handled in order of arrival; a line may change the state or empty the queue, and the next line
  // is judged on the result.
  for (int i = 0; i < count; ++i) {
    if (lines[i].m_bRadio) {
      ReactToRadioStatus(tick, lines[i].m_nCode);
    } else {
      ReactToInstrumentStatus(tick, lines[i].m_nCode);
    }
  }
}

void CQYJCANSensorHandler::ReactToRadioStatus(DWORD tick, int code) {
  if (ReportRadioStatus(code) == EQYJStatusReaction::eRadioOff) ChangeState(tick, eQYJ155StateSetRadioOff, 610);
}

void CQYJCANSensorHandler::ReactToInstrumentStatus(DWORD tick, int code) {
  // Read before the switch, whose cases may empty the queue. The same code can be reported
  // differently while this command is at the front.
  const bool compensator = !m_commands.IsEmpty() && m_commands.Front().GetText() == "PV,20=4";
  if (IsRememberedInstrumentStatus(code)) m_nLastInstrumentStatus = code;
  const int state = m_info.m_nState;
  switch (ReportInstrumentStatus(code, compensator)) {
    case EQYJStatusReaction::eCompensatorOff: m_info.m_station.m_nLevelStatus = 1; break;
    case EQYJStatusReaction::eCompensatorOn:
      m_info.m_station.m_nLevelStatus = 2;
      m_nLastInstrumentStatus = 0;
      break;
    case EQYJStatusReaction::eCompensatorOutOfRange:
      // Skips reports that arrive while the link is already going down: with level status 3, state
      // 44 is below 47 and is ignored, but state 51 shuts the link down again.
      if (!(m_info.m_station.m_nLevelStatus == 3 && state < eQYJ155StateReadyToStartQYJ)) ShutLinkDown(tick, 611);
      break;
    case EQYJStatusReaction::eBatteryLow:
      ChangeState(tick, eQYJ155StateQYJBatteryLow, 612);
      m_info.m_station.m_bBatteryLevel = 0;
      break;
    case EQYJStatusReaction::eTargetNotFound:
      m_info.m_nSearchState = 0;
      // A request other than start needs a definite outcome, so the search ends here. A start
      // request, or none, goes on to automatic search with the queue kept, unless automatic search
      // is disabled.
      if ((HasRequest() && RequestKind() != QYJRequest::kStart) || m_bAutoSearchDisabled) {
        if (HasRequest())
          WriteTraceIfEnabled(kInfo, "m_pRequest %d, eQYJ155StateTargetNotFound", static_cast<int>(RequestKind()));
        ChangeState(tick, eQYJ155StateTargetNotFound, 613);
        EmptyQueue();
        m_nLastCommandState = kCommandIdle;
      } else {
        WriteTraceIfEnabled(kInfo, "eQYJ155StateAutoSearch");
        ChangeState(tick, eQYJ155StateAutoSearch, 614);
      }
      break;
    case EQYJStatusReaction::eTargetLockedOn:
      m_info.m_nSearchState = 0;
      // Lock-on counts as tracking before any packet arrives, so a sync failing just after it is
      // retried rather than restarting the link.
      m_dwLastTrackingTick = tick;
      NoteDataReceived(tick);
      break;
    case EQYJStatusReaction::eTargetLost:
      m_info.m_nSearchState = 0;
      // Unlike a target not found, a lost target ignores any pending request: only the disabled
      // automatic search stops the handler from searching again.
      if (m_bAutoSearchDisabled) {
        ChangeState(tick, eQYJ155StateTargetNotFound, 615);
        EmptyQueue();
        m_nLastCommandState = kCommandIdle;
      } else {
        ChangeState(tick, eQYJ155StateAutoSearch, 616);
      }
      break;
    default: break;
  }
}
