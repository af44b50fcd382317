/*
 * Benches one side's laser receiver or sonic tracer to a reference elevation typed in by the
 * operator, and shows slope, pitch and strike height meanwhile. OnAfterInit decides what the three
 * rows show and puts the controls into benching mode. OK turns the text into metres, hands it to
 * the processor and starts the bench there; the processor has the dialog as its owner for
 * reporting back, and EndBenching closes the window. Incoming reports fill the rows, and
 * m_nStrikeRow tells them which row the strike height has taken over.
 */
#include "Kelvor/dialogs/bench/OneDBenchDialog.h"

#include <cmath>
#include <cstdlib>

#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/format/AngleFormatter.h"
#include "SharedLib/format/FormatterTexts.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Tick.h"
#include "settings/schema/DisplayUnits.h"

namespace bench {

namespace {

constexpr int kReverseKey = 0;
constexpr const char* kBenchingError = "Benching Error";
constexpr const char* kPressOk = "Press OK to continue.";
constexpr int kCrossSlopeMethod = 8;

// Takes in huge finite values such as 1e308 too, so they show as not available instead of as a
// number.
bool IsAbsent(double value) { return !std::isfinite(value) || std::fabs(value) >= 1e300; }

}  // namespace

C1DBenchDialog::C1DBenchDialog(bool left, int sensorType, CWnd* parent)
    : CSubscribingDialog(kDialogId, parent),
      m_bLeft(left),
      m_nSensorType(sensorType),
      m_pProcessor(std::make_unique<C1DBenchProcessor>(this, this, sensorType, left, false)),
      m_bAutomaticsAllowed(IsBenchWithAutomaticsAllowed()),
      m_distance(true) {
  m_distance.m_nMaxDecimals = 3;
  m_distance.m_nMinDecimals = 3;
}

C1DBenchDialog::~C1DBenchDialog() {
  // A bench still running stops with the dialog, and the controls leave benching mode.
  m_pProcessor->Detach();
}

void C1DBenchDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kEdit, m_edit);
  for (int row = 0; row < 3; ++row) {
    DDX_Control(exchange, kRowLabel[row], m_labels[row]);
    DDX_Control(exchange, kRowValue[row], m_values[row]);
    DDX_Control(exchange, kRowUnit[row], m_units[row]);
  }
}

// A scale of 1e308 stands for none set, and metres are then shown as they are. With a scale of
// 100, 1.25 m goes to the formatter as 125; ReadEdit divides by the same scale on the way back.
std::string C1DBenchDialog::FormatDistance(double metres) const {
  if (IsAbsent(metres)) return formatter_texts::NotAvailable();
  const double scale = m_distance.m_dScale == 1e308 ? 1.0 : m_distance.m_dScale;
  return m_distance.Format(metres * scale);
}

// Gives the size of a slope in percent without its direction: -0.025 and 0.025 both give "2.50".
std::string C1DBenchDialog::FormatSlope(double ratio) const {
  if (IsAbsent(ratio)) return formatter_texts::NotAvailable();
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::fabs(ratio) * 100.0);
  return text;
}

void C1DBenchDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_distance.UpdateFromDistanceUnits();
  m_distance.m_nMaxDecimals = 3;
  m_distance.m_nMinDecimals = 3;
  const bool sonic = m_nSensorType == C1DBenchProcessor::kSonicTracer;
  std::string instructions;
  if (sonic) {
    m_strCaption = m_bLeft ? "Bench Left Sonic Tracer" : "Bench Right Sonic Tracer";
    instructions =
        "1. Place the blade in the working position.\n2. Position the sonic tracer over the sonic target.\n3. Enter "
        "the reference elevation.\n4. Press OK to bench.";
  } else {
    // The title goes by the kind of sensor on that mast, not by m_bLeft alone: kind 3 gives the
    // center receiver for either side, and anything but 2 or 3 gives the left one.
    const int kind = GetMastSideSensorKind(m_bLeft ? 0 : 1);
    m_strCaption = kind == 2   ? "Bench Right Laser Receiver"
                   : kind == 3 ? "Bench Center Laser Receiver"
                               : "Bench Left Laser Receiver";
    instructions =
        m_pProcessor->IsLinkedBench()
            ? "1. Place one of the blade tips over a point with known elevation. Make sure that the cutting edge is "
              "parallel to the laser plane.\n2. Enter the reference elevation.\n3. Press OK to bench. Only one mast "
              "needs to be benched."
            : "1. Place the cutting edge parallel to the laser plane with the laser mast over a point of known "
              "elevation.\n2. Enter the reference elevation.\n3. Press OK to bench.";
  }
  GetDialogSheet().SetWindowText(m_strCaption.c_str());
  SetWindowText(m_strCaption.c_str());
  if (CWnd* text = GetDlgItem(kInstructions)) text->SetWindowText(instructions.c_str());

  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  if (CWnd* unit = GetDlgItem(kUnit)) unit->SetWindowText(units.m_strLabel.c_str());
  const double current = m_pProcessor->GetCurrentBenchPointOffset();
  // OnCancel compares the edit with this text to see whether anything was changed. An absent
  // offset leaves the box empty, since the not-available text is no number to edit.
  m_strInitialEdit = IsAbsent(current) ? std::string() : FormatDistance(current);
  m_edit.SetWindowText(m_strInitialEdit.c_str());

  const bool crossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  // With a cross slope sensor rows 0 and 1 are taken, so the strike height goes to row 2; without
  // one it goes to row 0. A value below zero means that no row shows it.
  if (!sonic && !HasUW755Mast()) m_nStrikeRow = crossSlopeSensor ? 2 : 0;
  if (crossSlopeSensor) {
    const bool control = IsControlAllowedByConfiguration();
    SetRow(0, control ? "Current cross slope:" : "Current blade slope:", true);
    SetRow(1, control ? "Target cross slope:" : "Target blade slope:", true);
  } else {
    SetRow(0, "", false);
    SetRow(1, "", false);
  }
  if (IsUsingBladePitchSensor())
    SetRow(2, "Current blade pitch:", true);
  else
    SetRow(2, "", false);
  // Has to follow the pitch row: with both cross slope and pitch sensors, row 2 is first labelled
  // for pitch and then taken over here, and the pitch handler leaves it alone.
  if (m_nStrikeRow >= 0) {
    SetRow(m_nStrikeRow, "Current laser strike height:", true);
    m_units[m_nStrikeRow].SetWindowText(units.m_strLabel.c_str());
  }
  m_bReverseKey = m_pProcessor->IsElectricMastLaserBench();
  // Comes after the SetRow calls, because each of them resets its row's value to not available.
  ShowTargetSlope();
  // The controls go into benching mode for as long as the dialog is open.
  m_pProcessor->EnterBenchingControlsMode();
  UpdateBenchSoftkeys(true);
}

void C1DBenchDialog::SetRow(int row, const std::string& label, bool shown) {
  m_labels[row].SetWindowText(label.c_str());
  m_values[row].SetWindowText(formatter_texts::NotAvailable().c_str());
  const int show = shown ? SW_SHOW : SW_HIDE;
  m_labels[row].ShowWindow(show);
  m_values[row].ShowWindow(show);
  m_units[row].ShowWindow(show);
}

void C1DBenchDialog::SetRowValue(int row, const std::string& text) {
  if (row < 0 || row > 2 || !m_values[row].m_hWnd) return;
  m_values[row].SetWindowText(text.c_str());
}

bool C1DBenchDialog::IsRowShown(int row) const { return m_labels[row].m_hWnd && m_labels[row].IsWindowVisible(); }

std::string C1DBenchDialog::GetRowText(int row) const {
  CString text;
  if (m_values[row].m_hWnd) m_values[row].GetWindowText(text);
  return std::string(text);
}

std::string C1DBenchDialog::GetRowLabel(int row) const {
  CString text;
  if (m_labels[row].m_hWnd) m_labels[row].GetWindowText(text);
  return std::string(text);
}

void C1DBenchDialog::ShowTargetSlope() {
  if (m_nStrikeRow == 1 || !IsUsingBladeCrossSlopeSensor()) return;
  const double target = CVerticalGuidanceSettings().GetTargetCrossSlope();
  SetRowValue(
      1, m_bAutomaticsAllowed && !IsAbsent(target) ? FormatSlope(std::tan(target)) : formatter_texts::NotAvailable());
}

void C1DBenchDialog::OnBeforeDestroy() {
  // Detached before the base class takes the window down, so that the processor lets go of the
  // dialog first. The destructor calls Detach again, so it must bear more than one call.
  m_pProcessor->Detach();
  CSubscribingDialog::OnBeforeDestroy();
}

void C1DBenchDialog::OnShutdown() {
  m_pProcessor->Detach();
  CSubscribingDialog::OnShutdown();
}

// OnOK does nothing until a fresh key press has been seen here. Enter still held down from the
// screen before arrives as repeats and so cannot start a bench by itself.
BOOL C1DBenchDialog::PreTranslateMessage(MSG* message) {
  // Bit 30 of the key data is set for an auto-repeat of a key that was already down.
  if (message->message == WM_KEYDOWN && !(message->lParam & (1 << 30))) m_bKeyDownSeen = true;
  return CSubscribingDialog::PreTranslateMessage(message);
}

void C1DBenchDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  if (!position || m_nStrikeRow == 0 || !IsUsingBladeCrossSlopeSensor()) return;
  // Outside a bench the current slope is shown only under method 8. A roll of 0.03 radians shows
  // as "3.00", its sign dropped by FormatSlope.
  const bool shown =
      m_pProcessor->IsBenching() || CVerticalGuidanceSettings().GetVerticalGuidanceMethod() == kCrossSlopeMethod;
  const double roll = position->BladeRoll;
  SetRowValue(
      0, shown && m_bPositionGood && !IsAbsent(roll) ? FormatSlope(std::tan(-roll)) : formatter_texts::NotAvailable());
}

void C1DBenchDialog::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> status) {
  if (!status) return;
  m_bPositionGood = status->AllowsControl();
  // Clears the slope at once instead of waiting for the next position. Row 0 is left alone when it
  // holds the strike height.
  if (!m_bPositionGood && m_nStrikeRow != 0) SetRowValue(0, formatter_texts::NotAvailable());
}

void C1DBenchDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics || m_nStrikeRow == 2 || !IsUsingBladePitchSensor()) return;
  std::string text = formatter_texts::NotAvailable();
  const std::shared_ptr<const CSensorData> record = diagnostics->Get(kBladePitchSensor);
  const auto* pitch = dynamic_cast<const CTypicalSensorData*>(record.get());
  // The age is an unsigned tick difference, which stays right when the counter returns to zero: a
  // stamp of 0xFFFFFFF0 read at 0x10 is 32 ms old.
  if (pitch && pitch->GetStatus() == 0 && GetTickCount() - pitch->GetTimeStamp() <= kPitchMaximumAgeMs)
    text = FormatAngleDegrees(pitch->m_dValue, false);
  SetRowValue(2, text);
}

void C1DBenchDialog::OnLaserStrike(double value, int source) {
  if (m_nStrikeRow < 0) return;
  // Source 48 counts for either side, 51 only for the left and 52 only for the right. Source 48
  // updates the row but leaves m_bStrikeSeen and the softkey as they are.
  const bool mine = source == 48 || (source == 51 && m_bLeft) || (source == 52 && !m_bLeft);
  if (!mine) return;
  if (source != 48) m_bStrikeSeen = !IsAbsent(value);
  SetRowValue(m_nStrikeRow, FormatDistance(value));
  if (source != 48) UpdateBenchSoftkeys(false);
}

void C1DBenchDialog::UpdateBenchSoftkeys(bool) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (m_bReverseKey && keys) {
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(kReverseKey)) {
      const bool shown = m_pProcessor->IsSearchingForBeam() && !m_bStrikeSeen;
      button->SetCaption(shown ? "Reverse\nSearch" : std::string(), 0);
    }
  }
  if (m_hWnd) Invalidate();
}

void C1DBenchDialog::SoftkeyReleased(int index) {
  // Tests the caption's conditions again, because the search may have ended since the key was last
  // drawn.
  if (index == kReverseKey && m_bReverseKey && m_pProcessor->IsSearchingForBeam() && !m_bStrikeSeen)
    m_pProcessor->ReverseSearch();
}

// The text must be a number to its last character: "12a" stops at the a and is refused, as are an
// empty box and "inf". With a scale of 100, "125" becomes 1.25 m. The limits are compared in
// metres, both ends included, and *metres is written only on success.
bool C1DBenchDialog::ReadEdit(double* metres) {
  CString text;
  m_edit.GetWindowText(text);
  const std::string entered(text);
  const double scale = m_distance.m_dScale == 1e308 || m_distance.m_dScale == 0 ? 1.0 : m_distance.m_dScale;
  char* end = nullptr;
  const double value = entered.empty() ? NAN : std::strtod(entered.c_str(), &end) / scale;
  const bool number = !entered.empty() && end && *end == '\0' && std::isfinite(value);
  if (!number || value < -kOffsetLimit || value > kOffsetLimit) {
    const std::string low = FormatDistance(-kOffsetLimit), high = FormatDistance(kOffsetLimit);
    ShowMessageBoxStrings(" ", "The bench offset must be between " + low + " and " + high + ".", kPressOk);
    m_edit.SetFocus();
    return false;
  }
  *metres = value;
  return true;
}

void C1DBenchDialog::OnOK() {
  if (!m_bKeyDownSeen || m_pProcessor->IsBenching() || m_pProcessor->IsRequestPending()) return;
  double offset = 0;
  if (!ReadEdit(&offset)) return;
  // The offset has to be in place before the bench starts. When StartBenchProcess returns false
  // the dialog closes at once; otherwise it stays open for the bench.
  m_pProcessor->SetBenchPointOffset(offset);
  if (!m_pProcessor->StartBenchProcess(std::make_unique<CActionMessageWindow>(this))) EndBenching();
}

void C1DBenchDialog::OnCancel() {
  // Esc works in stages: it cancels a running bench and keeps the dialog open, does nothing while
  // only a request is pending, and can close the dialog when neither holds.
  if (m_pProcessor->IsBenching()) {
    m_pProcessor->CancelBench();
    if (m_hWnd) Invalidate();
    return;
  }
  if (m_pProcessor->IsRequestPending()) return;
  CString edited;
  m_edit.GetWindowText(edited);
  const std::string text(edited);
  if (text != m_strInitialEdit) {
    const double scale = m_distance.m_dScale == 1e308 || m_distance.m_dScale == 0 ? 1.0 : m_distance.m_dScale;
    char* end = nullptr;
    const double entered = std::strtod(text.c_str(), &end) / scale;
    // Different text may still be the same value: "1.25" typed over "1.250", for an offset of 1.25
    // at scale 1, closes without the question.
    const bool same = end && *end == '\0' && std::fabs(entered - m_pProcessor->GetCurrentBenchPointOffset()) < 1e-9;
    if (!same && ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                       "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
      return;
  }
  CSubscribingDialog::OnCancel();
}

void C1DBenchDialog::OnBenchingFinished(int result) {
  const bool sonic = m_nSensorType == C1DBenchProcessor::kSonicTracer;
  const char* text = nullptr;
  switch (result) {
    case C1DBenchProcessor::eTooCloseToEdge:
      text = "Unable to bench laser receiver.\nThe laser strike is too close to the top or bottom of receiver.";
      break;
    case C1DBenchProcessor::eTimedOut:
      text = sonic ? "Timed out waiting for the sonic tracer to respond."
                   : "Timed out waiting for the laser receiver to bench.";
      break;
    case C1DBenchProcessor::eFailed:
      text = sonic ? "The sonic tracer has failed to acquire a setpoint." : "The laser receiver has failed to bench.";
      break;
    default: break;
  }
  if (text) ShowMessageBoxStrings(kBenchingError, text, kPressOk);
}

void C1DBenchDialog::EndBenching() {
  // Calls the base class's OnOK, because this class's own would read the edit and try to start
  // another bench.
  if (m_hWnd) CSubscribingDialog::OnOK();
}

}  // namespace bench
