/*
 * A timer drives both dialogs. The common base starts it once the window exists, and on each tick
 * fetches the newest sensor block and hands it, with the current program tick, to the machine's
 * own Refresh, which formats the readings into the controls. Age is judged twice, for the block as
 * a whole and then for each reading by its own time stamp, because one sensor can fall silent
 * while others still report. The constructors lay out the entries and read the settings once, so a
 * changed unit or mast position shows when the dialog is next opened.
 */
#include "Kavren/setup/SensorDiagnosticsDialogs.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "host/kernel/Tick.h"
#include "host/mfc/Dialog.h"

namespace setup {

namespace {

constexpr DWORD kRefreshMs = 500;
// Two refresh periods. It limits the age of the block as well as that of each reading in it.
constexpr DWORD kMaximumAgeMs = 1000;
constexpr double kNone = CSensorDiagnosticsData::kNoValue;
// The readings are in radians; this factor turns them into degrees.
constexpr double kDegrees = 180 / std::numbers::pi;
constexpr UINT kNotAvailable = 20005, kDegreeSign = 20182;

// Does nothing without a window, so a refresh may come before the dialog is created.
void SetText(CWnd* dialog, int id, const std::string& text) {
  if (dialog && dialog->m_hWnd) ::SetDlgItemText(dialog->m_hWnd, id, text.c_str());
}

// An unknown unit code gives an empty string, which leaves the unit control blank.
std::string SlopeUnitSymbol(int units) {
  switch (units) {
    case 1:
    case 2:
    case 4: return "%";
    case 3: return "\xC2\xB0";
    default: return "";
  }
}

}  // namespace

// ---- kerb-and-gutter ----

CShowKGSensorData::CShowKGSensorData() : m_formatter(3, 3, 1, false, true, false, 1) {}

void CShowKGSensorData::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  // Looked up once and kept, since Update needs it on every refresh.
  m_strNA = Text(kNotAvailable);
  for (int unit : kUnits) SetText(dialog, unit, Text(kDegreeSign));
}

void CShowKGSensorData::Update(const CSensorDiagnosticsData* message, DWORD now) {
  // Listed in the order of kFields, which is not the index order of the block: the third field
  // shows eYaw, index 9, and the last one eYawRate, index 2.
  static constexpr int kReadings[6] = {eCrossSlope, ePitch, eYaw, eCrossSlopeRate, ePitchRate, eYawRate};
  for (int i = 0; i < 6; ++i) {
    if (!message) {
      SetText(GetDialog(), kFields[i], "");
      continue;
    }
    const CSensorDiagnosticsData::CEntry& reading = message->m_aEntries[static_cast<size_t>(kReadings[i])];
    // The unsigned age makes a stamp after now stale.
    const bool fresh = reading.value != kNone && static_cast<DWORD>(now - reading.timeStamp) <= kMaximumAgeMs;
    const std::string text = fresh ? m_formatter.Format(reading.value * kDegrees) : std::string();
    // Empty text stands for a stale or absent reading and for a value the formatter returns
    // nothing for; all of them show the same replacement.
    SetText(GetDialog(), kFields[i], text.empty() ? m_strNA : text);
  }
}

// ---- the refresh timer ----

void CSensorDialogBase::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  // Started after the base class has finished its setup, because ticks are delivered to this
  // window.
  m_pTimer = StartWindowTimer(m_hWnd, kRefreshMs, true);
}

void CSensorDialogBase::OnBeforeDestroy() {
  // The timer is released before the base class begins its teardown, while the window is still
  // there.
  m_pTimer.reset();
  UI::CStandaloneDialog::OnBeforeDestroy();
}

LRESULT CSensorDialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Ticks of other timers fail the match and go on to the base class.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    // The shared pointer is held for the whole call, so the raw pointer given to Refresh stays
    // valid even if a newer block arrives meanwhile.
    const std::shared_ptr<const CSensorDiagnosticsData> latest =
        KeepLatestMessage::GetLatest<CSensorDiagnosticsData>(kMaximumAgeMs).Get();
    // The readings carry the program tick (the driven clock of a simulated run), not the system
    // tick: their age is taken on that clock.
    Refresh(latest.get(), GetCurrentTickCount());
    return 0;
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

CKGSensorDiagnosticsDialog::CKGSensorDiagnosticsDialog() : CSensorDialogBase(kDialogId) {
  auto data = std::make_unique<CShowKGSensorData>();
  // Taken before the move, since data is empty afterwards. The entry list owns the object and
  // m_pData only borrows it.
  m_pData = data.get();
  AddEntry(std::move(data));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

// ---- paver ----

CPaverSensorDiagnosticsDialog::CPaverSensorDiagnosticsDialog()
    : CSensorDialogBase(kDialogId),
      m_slope(static_cast<ESlopeUnits>(kavren::GetPavingKeys().UnitsCrossfall.GetValue())) {
  // 1 is the left mast, 2 the right, 3 both; with another value all four rows are hidden.
  const int mast = kavren::GetPavingKeys().PaverMastPosition.GetValue();
  // The three control ids stay 0 here and are filled in by the loop below, because they depend on
  // the row a reading ends up in.
  const CSensorReadingRow leftPitch{0, 0, 0, 4083, eLeftMastPitch, false, true};
  // The only inverted reading: 0.02 rad shows as -1.1 here, but as 1.1 for the right mast's slope.
  const CSensorReadingRow leftSlope{0, 0, 0, 4084, eLeftMastSlope, true, true};
  const CSensorReadingRow rightPitch{0, 0, 0, 4085, eRightMastPitch, false, true};
  const CSensorReadingRow rightSlope{0, 0, 0, 4086, eRightMastSlope, false, true};
  const CSensorReadingRow none{0, 0, 0, 0, 0, false, false};
  if (mast == 1)
    m_rows = {leftPitch, leftSlope, none, none};
  else if (mast == 2)
    m_rows = {rightPitch, rightSlope, none, none};
  else if (mast == 3)
    m_rows = {leftPitch, leftSlope, rightPitch, rightSlope};
  else
    m_rows = {none, none, none, none};
  // Label, value and unit control by row position, not by mast: with only a right mast its pitch
  // takes the first row, 4073, 4068 and 325.
  static constexpr int kControls[4][3] = {{4073, 4068, 325}, {4074, 4069, 327}, {4075, 4070, 4077}, {4076, 4071, 4078}};
  AddEntry(std::make_unique<UI::CSetControlText>(4072, Text(4080)));
  AddEntry(std::make_unique<UI::CSetControlText>(kCrossSlopeValue, Text(kNotAvailable)));
  AddEntry(std::make_unique<UI::CSetControlText>(kCrossSlopeUnit, SlopeUnitSymbol(m_slope.m_eUnits)));
  for (size_t i = 0; i < m_rows.size(); ++i) {
    // A reference, because Refresh later needs the value control id stored in the row.
    CSensorReadingRow& row = m_rows[i];
    row.m_nLabel = kControls[i][0];
    row.m_nValue = kControls[i][1];
    row.m_nUnit = kControls[i][2];
    if (row.m_bPresent) {
      AddEntry(std::make_unique<UI::CSetControlText>(row.m_nLabel, Text(row.m_nText)));
      AddEntry(std::make_unique<UI::CSetControlText>(row.m_nValue, Text(kNotAvailable)));
      AddEntry(std::make_unique<UI::CSetControlText>(row.m_nUnit, Text(kDegreeSign)));
    } else {
      for (int control : kControls[i]) AddEntry(std::make_unique<UI::CHideControl>(control));
    }
  }
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

void CPaverSensorDiagnosticsDialog::DoDataExchange(CDataExchange* exchange) {
  CSensorDialogBase::DoDataExchange(exchange);
  DDX_Control(exchange, kIcon, m_icon);
}

void CPaverSensorDiagnosticsDialog::OnAfterInit() {
  CSensorDialogBase::OnAfterInit();
  // Gives the icon its level text until the first tick. DoDataExchange must have attached the
  // control by then.
  m_icon.SetWindowText(Text(332).c_str());
}

void CPaverSensorDiagnosticsDialog::Refresh(const CSensorDiagnosticsData* message, DWORD now) {
  const std::string level = " " + Text(332);
  auto showIcon = [this](const std::string& text) {
    if (!m_icon.m_hWnd) return;
    m_icon.SetWindowText(text.c_str());
    m_icon.Invalidate();
  };
  if (!message) {
    SetText(this, kCrossSlopeValue, Text(kNotAvailable));
    showIcon(level);
    return;
  }
  const CSensorDiagnosticsData::CEntry& cross = message->m_aEntries[eCrossSlope];
  // An absent value is no reading, and a stamp after now is as stale as an old one.
  if (cross.value != kNone && static_cast<DWORD>(now - cross.timeStamp) < kMaximumAgeMs) {
    // The formatter is given a slope ratio, not an angle: 0.02 rad becomes about 0.0200027. The
    // text shows its size only, and the sign goes to the icon through x.
    const double x = std::tan(cross.value);
    const std::string text = m_slope.Format(std::fabs(x));
    SetText(this, kCrossSlopeValue, text);
    showIcon(GetSlopeGlyphForText(x, text));
  } else {
    SetText(this, kCrossSlopeValue, Text(kNotAvailable));
    showIcon(level);
  }
  for (const CSensorReadingRow& row : m_rows) {
    // An absent row's controls were hidden by the constructor, so there is nothing to fill.
    if (!row.m_bPresent) continue;
    const CSensorDiagnosticsData::CEntry& reading = message->m_aEntries[static_cast<size_t>(row.m_nReading)];
    std::string text = Text(kNotAvailable);
    if (static_cast<DWORD>(now - reading.timeStamp) < kMaximumAgeMs) {
      text.clear();
      if (reading.value != kNone) {
        char value[32];
        std::snprintf(value, sizeof value, "%.1f", reading.value * kDegrees * (row.m_bInvert ? -1 : 1));
        text = value;
      }
    }
    SetText(this, row.m_nValue, text);
  }
}

// DoModal returns only when the dialog is closed, so the local object lives as long as its window
// and timer. Other machine types open nothing.
void ShowSensorDiagnostics() {
  const int type = kavren::GetPavingKeys().MachineType.GetValue();
  if (type == kavren::eKerbAndGutterMachine) {
    CKGSensorDiagnosticsDialog dialog;
    dialog.DoModal();
  } else if (type == kavren::ePaver) {
    CPaverSensorDiagnosticsDialog dialog;
    dialog.DoModal();
  }
}

}  // namespace setup
