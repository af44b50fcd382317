/*
 * Runs the operator's setup pages for valve sensitivity, valve tuning, blade focus, blade roll,
 * ZWJ accuracy and cross coupling; RunControlsSetupDialog picks one by name and shows it modally.
 * The first three keep the opening value, follow a slider or softkeys while open, store a changed
 * value on OK and ask before Cancel drops one. The other three are assembled from entries, with an
 * object that is told when a value has changed. The valve tuning page also puts the machine into a
 * tune mode, which has to be ended on each way out.
 */
#include "Kelvor/dialogs/tuning/ControlsSetupDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/tuning/PIDTuningDialogs.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/ListBoxEntry.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "host/mfc/DC.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/dialog/ListBoxIntSettingPolicy.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/SensorSections.h"

namespace tuning {

namespace {

namespace C = regid::Controls;

constexpr UINT kYes = 20082, kNo = 20083, kOn = 2084, kOff = 2085;
constexpr UINT kFine = 24171, kMedium = 24172, kCoarse = 24173;
constexpr UINT kLeftCaption = 20308, kRightCaption = 20309;
constexpr UINT kDefaultCaption = 1553;  // "Default\nSet %1"
constexpr UINT kFocusCaption = 3262, kFocusText = 3266;

// A list box bound to one registry entry of type T. Its rows are pairs of a text id and the number
// that stands for it.
template <class T>
using CSettingList = UI::CListBoxEntry<CRegistry, CRegEntryID, UI::ListBoxIntSettingPolicy<CRegistry, CRegEntryID, T>>;

// Asks before the operator's change is thrown away: true to leave.
bool MayAbandon() {
  return ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) == IDOK;
}

// A page inside a sheet hands its caption to the sheet's window too; a page without a live sheet
// sets just its own.
void SetCaptions(CWnd& page, const std::string& caption) {
  ::SetWindowText(page.m_hWnd, caption.c_str());
  if (auto* dialog = dynamic_cast<CQM_PropertyPage*>(&page))
    if (CWnd* sheet = dialog->GetSheet(); sheet && sheet->m_hWnd) ::SetWindowText(sheet->m_hWnd, caption.c_str());
}

// A missing key array or button is passed over, so callers need not check for either.
void SetSoftkey(CSoftkeyButtonArray* keys, int index, const std::string& caption) {
  if (std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr)
    button->SetCaption(caption, 0);
}

// The fallback covers a resource text that is missing or empty, so a caption does not end up
// blank.
std::string TextOr(UINT id, const char* fallback) {
  const std::string text = LoadResourceStringOrEmpty(id);
  return text.empty() ? fallback : text;
}

// The machine kind's variant of a text ("Blade Focus", or "Drum Focus" where the kind uses it).
std::string BrandedText(UINT id, const char* fallback) {
  const std::string text = LoadBrandedString(id);
  return text.empty() ? fallback : text;
}

BYTE ReadSensitivity() { return ReadByte(ESection::eControls, C::ValveSensitivity); }

}  // namespace

// ---- Auto Sensitivity ---------------------------------------------------------------------------

CValveSensitivityDialog::CValveSensitivityDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

CValveSensitivityDialog::~CValveSensitivityDialog() { m_pTimer.reset(); }

void CValveSensitivityDialog::DoDataExchange(CDataExchange* exchange) {
  // DDX_Control attaches m_slider to its window. Before that m_slider.m_hWnd is null, which is why
  // the slider methods test it.
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kSlider, m_slider);
}

void CValveSensitivityDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  // Used when the registry entry is missing or its limits span no range.
  int low = 0, high = 100;
  if (CKelvorRegKey* key = GetSectionKey(ESection::eControls))
    if (CRegEntry<BYTE>* entry = key->GetByteEntry(C::ValveSensitivity)) {
      // Taken even if the limits are rejected below, since the Default key needs it either way.
      m_nDefault = entry->GetDefault();
      if (entry->GetMax() > entry->GetMin()) {
        low = entry->GetMin();
        high = entry->GetMax();
      }
    }
  // Both values get the clamped number. A stored 120 in a range of 0 to 100 opens as 100 and 100,
  // so an untouched page sees no change and OK writes nothing.
  m_nOpening = m_nValue = std::clamp<int>(ReadSensitivity(), low, high);
  // The range goes in before ShowValue sets the position, because a slider confines its position
  // to the current range.
  m_slider.SetRange(low, high, TRUE);
  ShowValue();
  char caption[64];
  std::snprintf(caption, sizeof caption, "%d", m_nDefault);
  std::string text = TextOr(kDefaultCaption, "Default\nSet %1");
  // A default of 50 turns "Default\nSet %1" into "Default\nSet 50"; a text without the placeholder
  // is shown as it is.
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, caption);
  SetSoftkey(GetSoftkeyButtons(), kDefaultKey, text);
  // Set after the slider has received the stored value. An earlier ReadSlider would replace
  // m_nValue with whatever position the control started at.
  m_bReady = true;
  m_slider.SetFocus();
  m_pTimer = StartWindowTimer(m_hWnd, kSliderTimerMs, true);
}

void CValveSensitivityDialog::OnBeforeDestroy() {
  // The timer goes before the base class tears the window down, so no tick is left aimed at it.
  m_pTimer.reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CValveSensitivityDialog::ReadSlider() {
  // Runs on each timer tick, softkey, OK and Cancel, so m_nValue follows the slider without
  // handling its notifications.
  if (m_bReady && m_slider.m_hWnd) m_nValue = m_slider.GetPos();
}

void CValveSensitivityDialog::ShowValue() {
  if (m_slider.m_hWnd) m_slider.SetPos(m_nValue);
  ::SetDlgItemText(m_hWnd, kValue, std::to_string(m_nValue).c_str());
}

LRESULT CValveSensitivityDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Ticks of other timers go on to the base class. For its own tick the page refreshes the text
  // alone; ShowValue would also set the position of a slider that may be in mid-drag.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    ReadSlider();
    ::SetDlgItemText(m_hWnd, kValue, std::to_string(m_nValue).c_str());
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CValveSensitivityDialog::SoftkeyReleased(int index) {
  ReadSlider();
  if (index == kDefaultKey) {
    // Changes the page only; the setting is written on OK.
    m_nValue = m_nDefault;
    ShowValue();
  }
}

void CValveSensitivityDialog::OnOK() {
  // The slider may have moved since the last tick, so it is read once more before the comparison.
  ReadSlider();
  // Compares with the opening value, so sliding from 40 to 55 and back to 40 writes and announces
  // nothing.
  if (m_nValue != m_nOpening) {
    // Stored before the event goes out, so whoever reads the setting in response finds the new
    // value.
    WriteByte(ESection::eControls, C::ValveSensitivity, static_cast<BYTE>(m_nValue));
    PublishSimpleUIEvent(kSensitivityChanged, 0);
  }
  m_pTimer.reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CValveSensitivityDialog::OnCancel() {
  ReadSlider();
  // Returning without the base call keeps the page open, with its timer still running.
  if (m_nValue != m_nOpening && !MayAbandon()) return;
  m_pTimer.reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// ---- Valve Tune ---------------------------------------------------------------------------------

CSmithTestDialog::CSmithTestDialog(CWnd* parent) : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  // Both gains are read before the page can change anything; OnCancel writes them back. The slider
  // starts from the raise gain and shows no separate lower gain.
  m_dOpeningRaise = ReadDouble(ESection::eControls, C::SmithPredictorRaiseGain_05Nov2007);
  m_dOpeningLower = ReadDouble(ESection::eControls, C::SmithPredictorLowerGain_05Nov2007);
  m_dGain = m_dOpeningRaise;
}

// Covers an object that goes away without OK or Cancel; after either of them LeaveTuneMode has
// nothing left to undo.
CSmithTestDialog::~CSmithTestDialog() { LeaveTuneMode(); }

void CSmithTestDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kSlider, m_slider);
}

void CSmithTestDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  SetCaptions(*this, TextOr(1131, "Valve Tune"));
  PublishSimpleUIEvent(kTuneMode, kTuneModeParameter);
  // Records that the mode was entered, so LeaveTuneMode knows it has something to undo.
  m_bTuneMode = true;
  m_slider.SetRange(0, 100, TRUE);
  // A missing gain is shown as 0 while m_dGain keeps kNoValue until the slider moves.
  const double gain = m_dGain == kNoValue ? 0.0 : m_dGain;
  // Rounding matters: 0.29 * 100 comes out just below 29 in floating point and a plain cast would
  // give 28. The clamp puts a gain of 1.4 at position 100.
  m_nShownPosition = static_cast<int>(std::clamp(std::lround(gain * 100), 0L, 100L));
  m_slider.SetPos(m_nShownPosition);
  ShowGain();
  m_slider.SetFocus();
  m_pTimer = StartWindowTimer(m_hWnd, kSliderTimerMs, true);
}

void CSmithTestDialog::ShowGain() {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", m_dGain == kNoValue ? 0.0 : m_dGain);
  ::SetDlgItemText(m_hWnd, kValue, text);
}

void CSmithTestDialog::ReadSlider() {
  if (!m_slider.m_hWnd) return;
  const int position = m_slider.GetPos();
  // Without a move the gain keeps its stored precision: 0.375 opens at position 38 but stays 0.375
  // and does not become 0.38.
  if (position == m_nShownPosition) return;
  m_nShownPosition = position;
  // Stays set for the rest of the page's life, even if the slider returns to where it began.
  m_bMoved = true;
  m_dGain = position / 100.0;
}

LRESULT CSmithTestDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    ReadSlider();
    ShowGain();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// Called from OK, Cancel, destruction of the window, shutdown and the destructor. The flag is
// cleared before the calls below, so they run once for each time the mode was entered.
void CSmithTestDialog::LeaveTuneMode() {
  m_pTimer.reset();
  if (!m_bTuneMode) return;
  m_bTuneMode = false;
  SetControlsInhibitFlags(kTuneInhibit, false, static_cast<int>(GetCurrentTickCount()));
  PublishSimpleUIEvent(kSetupMode, 0);
}

void CSmithTestDialog::OnOK() {
  ReadSlider();
  m_pTimer.reset();
  // The shown gain stands for both directions once the operator has chosen it.
  if (m_bMoved) {
    WriteDouble(ESection::eControls, C::SmithPredictorRaiseGain_05Nov2007, m_dGain);
    WriteDouble(ESection::eControls, C::SmithPredictorLowerGain_05Nov2007, m_dGain);
  }
  // Sent whether or not the slider moved, and after any writes, so listeners read the stored
  // gains.
  PublishConfigurationChange(kTuningChanged, 0);
  LeaveTuneMode();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CSmithTestDialog::OnCancel() {
  ReadSlider();
  // Sliding from 0.40 to 0.55 and back gives 40 / 100.0, equal to the opening gain, so no question
  // is asked. If the operator stays, tune mode goes on, as LeaveTuneMode comes after this line.
  if (m_bMoved && m_dGain != m_dOpeningRaise && !MayAbandon()) return;
  LeaveTuneMode();
  // Each direction keeps the gain it had: the lower gain is not the raise gain.
  if (m_dOpeningRaise != kNoValue)
    WriteDouble(ESection::eControls, C::SmithPredictorRaiseGain_05Nov2007, m_dOpeningRaise);
  // A gain that opened as kNoValue is not written back, which keeps the marker out of the
  // settings.
  if (m_dOpeningLower != kNoValue)
    WriteDouble(ESection::eControls, C::SmithPredictorLowerGain_05Nov2007, m_dOpeningLower);
  PublishConfigurationChange(kTuningChanged, 0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CSmithTestDialog::OnBeforeDestroy() {
  // Ends tune mode while the window still exists, also when it is destroyed without OK or Cancel.
  LeaveTuneMode();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CSmithTestDialog::OnShutdown() {
  LeaveTuneMode();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnShutdown();
}

// ---- Blade Focus --------------------------------------------------------------------------------

CBladeFocusDialog::CBladeFocusDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  // The stored value may be something other than 0 or 1. It is kept as it is until the operator
  // presses a key.
  m_nOpening = m_nSelected = ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus);
}

void CBladeFocusDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  SetCaptions(*this, BrandedText(kFocusCaption, "Blade Focus"));
  ::SetDlgItemText(m_hWnd, kText, BrandedText(kFocusText, "Select blade focus:").c_str());
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  SetSoftkey(keys, kLeftKey, TextOr(kLeftCaption, "Left"));
  SetSoftkey(keys, kRightKey, TextOr(kRightCaption, "Right"));
  ShowSelection();
}

// Sets both buttons on each call, so at most one is pressed; a stored focus of 2 leaves both up.
// The repaint makes OnPaint move the marker to match.
void CBladeFocusDialog::ShowSelection() {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    if (std::shared_ptr<CQM_SoftkeyButton> left = keys->GetButton(kLeftKey)) left->SetPressed(m_nSelected == 0);
    if (std::shared_ptr<CQM_SoftkeyButton> right = keys->GetButton(kRightKey)) right->SetPressed(m_nSelected == 1);
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Other softkeys leave the selection alone. Nothing is stored before OK.
void CBladeFocusDialog::SoftkeyReleased(int index) {
  if (index == kLeftKey) m_nSelected = 0;
  if (index == kRightKey) m_nSelected = 1;
  ShowSelection();
}

void CBladeFocusDialog::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  constexpr int kTop = 30, kBodyWidth = 140, kBodyHeight = 70, kBottomGap = 10;
  constexpr int kMarkerWidth = 20, kMarkerHeight = 30;
  // Below the question, however large the page's font has made it.
  int top = client.top + kTop;
  if (HWND text = ::GetDlgItem(m_hWnd, kText)) {
    RECT placed{};
    ::GetWindowRect(text, &placed);
    // GetWindowRect gives screen coordinates, so the point is converted before it is compared with
    // the client area.
    POINT bottom{placed.left, placed.bottom};
    ::ScreenToClient(m_hWnd, &bottom);
    // A question ending at y = 52 moves the picture's top to 56; one ending at y = 20 leaves it at
    // 30.
    top = std::max<int>(top, bottom.y + 4);
  }
  CRect area(client.left, top, client.right, client.bottom);
  // A question that reaches the bottom edge leaves no room, and the picture is skipped.
  if (area.Height() <= 0) return;
  // The black fill shows through as a one-pixel frame once the white one has been drawn a pixel
  // further in.
  dc.FillSolidRect(&area, RGB(0, 0, 0));
  area.DeflateRect(1, 1);
  dc.FillSolidRect(&area, RGB(255, 255, 255));
  // In a client area 240 wide the body runs from 50 to 190. The marker then starts at 50 for left,
  // 170 for right and 110 for the middle.
  const int bodyLeft = client.left + (client.Width() - kBodyWidth) / 2;
  const int bodyBottom = client.bottom - kBottomGap;
  dc.FillSolidRect(bodyLeft, bodyBottom - kBodyHeight, kBodyWidth, kBodyHeight, RGB(176, 176, 176));
  // The third focus of bucket machines is the middle of the body.
  int markerLeft = bodyLeft + (kBodyWidth - kMarkerWidth) / 2;
  if (m_nSelected == 0) markerLeft = bodyLeft;
  if (m_nSelected == 1) markerLeft = bodyLeft + kBodyWidth - kMarkerWidth;
  dc.FillSolidRect(markerLeft, bodyBottom - kMarkerHeight, kMarkerWidth, kMarkerHeight, RGB(255, 0, 0));
}

void CBladeFocusDialog::OnOK() {
  if (m_nSelected != m_nOpening) {
    // The chosen end itself: a step of the stored focus would give the centre on some machines.
    WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, static_cast<BYTE>(m_nSelected));
    // Follows the write, so a listener that reads the focus gets the new one.
    PublishConfigurationChange(kFocusChanged, 0);
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CBladeFocusDialog::OnCancel() {
  // A focus of 2 that was not touched equals its opening value, so the page closes without a
  // question.
  if (m_nSelected != m_nOpening && !MayAbandon()) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// ---- Blade Roll, ZWJ Accuracy, Cross Coupling ----------------------------------------------------

namespace {

// Announces one configuration change once a changed value has been stored.
class CAnnounceChange : public UI::CSomethingChanged {
 public:
  explicit CAnnounceChange(int change) : m_nChange(change) {}
  void Changed() override { PublishConfigurationChange(m_nChange, 0); }

 private:
  int m_nChange;
};

}  // namespace

// The page is complete once constructed. The entries are handed over by unique_ptr, while the
// change object is shared with the base class.
CBladeRollDialog::CBladeRollDialog()
    : CStandaloneDialog(kDialogId, std::make_shared<CAnnounceChange>(kBladeRollChanged)) {
  AddEntry(std::make_unique<UI::CSetCaption>(TextOr(1953, "Blade Roll")));
  // UINT{116} makes the forwarded argument a UINT; a bare 116 would reach the entry's constructor
  // as an int.
  AddEntry(std::make_unique<UI::CSetControlText>(3490, UINT{116}));
  AddEntry(std::make_unique<UI::CSetControlText>(3491, UINT{1987}));
  AddEntry(std::make_unique<CSettingList<bool>>(kList, std::vector<std::pair<UINT, int>>{{kYes, 1}, {kNo, 0}},
                                                GetRegistry(), regid::CommonApplication::UseBladeRollInAutos));
}

CZWJAccuracyDialog::CZWJAccuracyDialog()
    : CStandaloneDialog(kDialogId, std::make_shared<CAnnounceChange>(kAccuracyChanged)) {
  AddEntry(std::make_unique<UI::CSetCaption>(TextOr(117, "ZWJ Accuracy")));
  AddEntry(std::make_unique<UI::CSetControlText>(3493, UINT{4411}));
  // BYTE here against bool on the other two list pages, because three levels have to be told
  // apart.
  AddEntry(std::make_unique<CSettingList<BYTE>>(
      kList, std::vector<std::pair<UINT, int>>{{kFine, 0}, {kMedium, 1}, {kCoarse, 2}}, GetRegistry(),
      regid::QYJ::QYJAccuracyMode));
}

namespace CrossCouplingDialog {

// Copies the on/off choice into a second setting as 1.0 or 0.0. The flag is read back from the
// registry, so the list must have stored it before this runs.
void CConfigurationChange::Changed() {
  store::CKeyID<double> key;
  // Without that key in the application settings there is nothing to update, and the registry flag
  // stands alone.
  if (!key.Find(store::GetAppSettings(), kDecouplingKey)) return;
  key.SetValue(ReadBool(ESection::eControls, C::CrossCouplingEnabled_05Nov2007) ? 1.0 : 0.0, nullptr);
}

// Ownership passes to the caller, who has to keep the dialog alive until DoModal returns.
// RunControlsSetupDialog does so with a temporary that lasts to the end of its statement.
std::unique_ptr<UI::CStandaloneDialog> MakeDialog() {
  auto dialog = std::make_unique<UI::CStandaloneDialog>(kDialogId, std::make_shared<CConfigurationChange>());
  // AddEntry returns the dialog, so the entries can be chained.
  dialog->AddEntry(std::make_unique<UI::CSetCaption>(TextOr(5310, "Cross Coupling")))
      .AddEntry(std::make_unique<CSettingList<bool>>(kList, std::vector<std::pair<UINT, int>>{{kOn, 1}, {kOff, 0}},
                                                     GetRegistry(), C::CrossCouplingEnabled_05Nov2007));
  return dialog;
}

}  // namespace CrossCouplingDialog

// The name must match exactly, case included. An unknown one returns false and leaves *result
// untouched; for a known one result must not be null and receives what DoModal returned, so true
// says that a page was run, not that OK was pressed. The page object is destroyed before the
// return, so the valve tuning page has left its tune mode by then.
bool RunControlsSetupDialog(const std::string& name, CWnd* parent, INT_PTR* result) {
  if (name == "CValveSensitivityDialog") {
    CValveSensitivityDialog dialog(parent);
    *result = dialog.DoModal();
  } else if (name == "CSmithTestDialog") {
    CSmithTestDialog dialog(parent);
    *result = dialog.DoModal();
  } else if (name == "CBladeFocusDialog") {
    CBladeFocusDialog dialog(parent);
    *result = dialog.DoModal();
  } else if (name == "CBladeRollDialog") {
    CBladeRollDialog dialog;
    *result = dialog.DoModal();
  } else if (name == "CZWJAccuracyDialog") {
    CZWJAccuracyDialog dialog;
    *result = dialog.DoModal();
  } else if (name == "CrossCouplingDialog") {
    *result = CrossCouplingDialog::MakeDialog()->DoModal();
  } else {
    return false;
  }
  return true;
}

}  // namespace tuning
