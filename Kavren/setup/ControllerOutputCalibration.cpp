/*
 * Runs a chain of nested modal pages in which the operator picks a controller, then an item, and
 * then edits one key of that controller's output. Run builds the controller page, RunController
 * the item page and RunItem the editing dialog, and each list page is ready for another choice
 * once the dialog it opened returns. Only Set Null drives the valve: its dialog owns a
 * CDirectDrive, and slider changes are written to the record which the window timer keeps
 * publishing. Start must come before any Renew, and End publishes an empty record to leave direct
 * drive. The sensitivity and offset dialogs publish a configuration change after OK.
 */
#include "Kavren/setup/ControllerOutputCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kavren/settings/ControllerOutputKeys.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "settings/dialog/PublishOnceOnChange.h"

namespace setup {

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
constexpr UINT kSetNullCaption = 4144, kSensitivityCaption = 4145, kMeasureOffsetCaption = 4146;
constexpr UINT kSelectControllerText = 395;

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Passes the pointer on rather than a new record, so a value set later lands in the record already
// published.
void PublishRecord(std::shared_ptr<const CDirectValveDrive> record) {
  (new CMessage<CDirectValveDrive>(std::move(record)))->Publish();
}

}  // namespace

// ---- the direct drive ----

CDirectDrive::CDirectDrive(int32_t controller, int32_t nullValue, bool inverted, int32_t magnitude, int32_t minDrive,
                           int32_t maxDrive)
    : m_pRecord(std::make_shared<CDirectValveDrive>(controller, 0.0)),
      m_nNull(nullValue),
      m_bInverted(inverted),
      m_nMagnitude(magnitude),
      m_nMinDrive(std::min(minDrive, maxDrive)),
      m_nMaxDrive(std::max(minDrive, maxDrive)) {
  // The limits are sorted in the initialisers because std::clamp is undefined when the lower bound
  // exceeds the upper. m_nNull keeps the unclamped value: with limits -100..100 and a null of 120
  // the record holds 100, while GetNullValue still returns 120 and a drive key adds its magnitude
  // to 120 before Set clamps the sum.
  m_pRecord->SetDrive(std::clamp(nullValue, m_nMinDrive, m_nMaxDrive));
}

// Reads the keys once. A null point, inversion or limit changed afterwards does not reach a drive
// that already exists.
std::unique_ptr<CDirectDrive> CDirectDrive::ForKeys(int32_t controller, const kavren::CControllerOutputKeys& keys,
                                                    int32_t magnitude) {
  return std::make_unique<CDirectDrive>(controller, keys.NullPoint.GetValue(), keys.InvertOutput.Get(), magnitude,
                                        keys.MinDrive.GetValue(), keys.MaxDrive.GetValue());
}

CDirectDrive::~CDirectDrive() { End(); }

void CDirectDrive::Start() {
  // Goes back to the null value before the first publish, so a value left by an earlier Set is
  // never what the valve starts with.
  Set(m_nNull);
  m_bStarted = true;
  PublishRecord(m_pRecord);
}

void CDirectDrive::Renew() {
  if (m_bStarted) PublishRecord(m_pRecord);
}

// Run, OnBeforeDestroy and the destructor all come here. The flag lets only the first call after a
// Start publish, and it also turns any later Renew into a no-op. The default-constructed record is
// what tells the interfaces that direct drive is over; the shared record itself keeps its last
// value.
void CDirectDrive::End() {
  if (!m_bStarted) return;
  m_bStarted = false;
  PublishRecord(std::make_shared<const CDirectValveDrive>());
}

// Changes the record without publishing, so it may be called before Start or after End without
// starting a drive.
void CDirectDrive::Set(int32_t value) { m_pRecord->SetDrive(std::clamp(value, m_nMinDrive, m_nMaxDrive)); }

int32_t CDirectDrive::Get() const { return static_cast<int32_t>(m_pRecord->GetDrive()); }

// ---- the dialog that drives ----

CDirectDriveDialog::CDirectDriveDialog(UINT dialogId, std::unique_ptr<CDirectDrive> drive)
    : UI::CStandaloneDialog(dialogId), m_pDrive(std::move(drive)) {}

INT_PTR CDirectDriveDialog::Run() {
  // The drive is already on while the window is being created, but renewal starts only with the
  // timer in OnAfterInit. Time spent in between counts towards the interfaces' 500 ms limit, so
  // slow work does not belong there.
  m_pDrive->Start();
  // Whatever way DoModal leaves (a result or an exception), the drive ends; the destructor of
  // the drive covers the exception.
  const INT_PTR result = DoModal();
  // Normally OnBeforeDestroy has ended the drive by now and this does nothing. It matters when
  // DoModal returns without that handler having run.
  m_pDrive->End();
  return result;
}

CDirectDriveDialog& CDirectDriveDialog::AddDriveSoftkey(UINT bitmapId, int direction, bool latching,
                                                        std::string caption) {
  auto key = std::make_unique<CCalibrateControllerOutputs::CDirectDriveSoftkey>(bitmapId, direction, latching,
                                                                                *m_pDrive, std::move(caption));
  // Keeps a plain pointer for the timer to use, taken before the move empties key. The dialog's
  // soft-key list owns the object, so a drive key must not be removed from it while the timer
  // runs.
  m_vecDriveKeys.push_back(key.get());
  AddSoftkey(std::move(key));
  return *this;
}

void CDirectDriveDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  // Needs m_hWnd, so the timer can be started only once the window exists.
  m_pTimer = StartWindowTimer(m_hWnd, CDirectDrive::kRenewMs, true);
}

void CDirectDriveDialog::OnBeforeDestroy() {
  // Stops the ticks before the drive ends. A tick that is still in the queue cannot bring the
  // drive back, since Renew publishes nothing after End.
  m_pTimer.reset();
  // The window goes (OK, Esc, shutdown): after the entries have reverted, the drive ends.
  m_pDrive->End();
  UI::CStandaloneDialog::OnBeforeDestroy();
}

LRESULT CDirectDriveDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    const DWORD now = GetCurrentTickCount();
    // Keys are watched before the renewal, so when one times out the record published in this same
    // tick already holds the null value.
    for (CCalibrateControllerOutputs::CDirectDriveSoftkey* key : m_vecDriveKeys) key->Watch(now);
    m_pDrive->Renew();
    return 0;
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

namespace CCalibrateControllerOutputs {

std::vector<SController> ControllersOfModel(int model) {
  // These two models have separately adjustable front and rear steering. For every other model the
  // single steering entry has its own text but still carries eFrontSteering, so it edits the same
  // key group as Front Steering does here.
  if (model == kavren::eQuillonQ36 || model == kavren::eVarnetV10)
    return {{kFrontGradeText, eFrontGrade},
            {kRearGradeText, eRearGrade},
            {kFrontSteeringText, eFrontSteering},
            {kRearSteeringText, eRearSteering},
            {kSlopeText, eSlope}};
  return {{kFrontGradeText, eFrontGrade},
          {kRearGradeText, eRearGrade},
          {kSteeringText, eFrontSteering},
          {kSlopeText, eSlope}};
}

const kavren::CControllerOutputKeys& KeysOf(int32_t index) {
  const kavren::CPavingKeys& k = kavren::GetPavingKeys();
  switch (index) {
    case eFrontGrade: return k.KerbFrontGrade;
    case eRearGrade: return k.KerbRearGrade;
    case eRearSteering: return k.CurrentRearSteering;
    case eSlope: return k.CurrentSlope;
    // Covers eFrontSteering and also any index not listed above, so a new controller needs its own
    // case or it will edit the front steering keys.
    default: return k.CurrentFrontSteering;
  }
}

// ---- the drive key ----

CDirectDriveSoftkey::CDirectDriveSoftkey(UINT bitmapId, int direction, bool latching, CDirectDrive& drive,
                                         std::string caption)
    : UI::CSoftkeyEntry(std::move(caption), bitmapId, 0),
      m_nDirection(direction),
      m_bLatching(latching),
      m_drive(drive) {}

// Also serves key repeats: the value is worked out from the null value each time, so repeats do
// not add up, and each one refreshes m_dwSeen. With null 10 and magnitude 40, direction 1 drives
// 50 and direction 0 drives -30; on an inverted output the two swap. Set then clamps the result to
// the drive limits.
void CDirectDriveSoftkey::Pressed(CWnd& /*dialog*/) {
  int32_t s = 0;
  if (m_nDirection != 2) {
    s = m_drive.GetMagnitude();
    if (m_drive.IsInverted()) s = -s;
    if (m_nDirection == 0) s = -s;
  }
  m_drive.Set(m_drive.GetNullValue() + s);
  m_bDriving = true;
  m_dwSeen = GetCurrentTickCount();
}

void CDirectDriveSoftkey::Released(CWnd& /*dialog*/) {
  // A latching key leaves its value in the drive and stays marked as driving; Watch skips it for
  // the same reason.
  if (m_bLatching) return;
  m_drive.Set(m_drive.GetNullValue());
  m_bDriving = false;
}

// Asks the system for the present key state instead of relying on messages, so a key held without
// repeats still counts as held. The 0x8000 bit means down at this moment. A virtual key of 0 means
// there is no key to ask about, and only the touch test is left.
bool CDirectDriveSoftkey::IsHeldDown() const {
  const std::shared_ptr<CQM_SoftkeyButton>& button = GetButton();
  if (!button) return false;
  const UINT key = button->GetVirtualKey();
  if (key != 0 && (::GetAsyncKeyState(static_cast<int>(key)) & 0x8000) != 0) return true;
  // A touch: the button shows pressed while the pointer holds it.
  return button->IsPressed() && (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

void CDirectDriveSoftkey::Watch(DWORD now) {
  if (!m_bDriving || m_bLatching) return;
  if (IsHeldDown()) {
    m_dwSeen = now;
    return;
  }
  // Unsigned subtraction stays right when the tick count wraps: seen at 0xFFFFFF00 and now
  // 0x00000100 gives 512 ms. The check runs only on timer ticks, so with ticks 200 ms apart a key
  // last seen on one tick is released on the third tick after it, at about 600 ms.
  if (now - m_dwSeen < CDirectDrive::kMomentaryTimeoutMs) return;
  WriteTraceIfEnabled(kInfo, "Direct drive key neither repeated nor released for %u ms: released",
                      static_cast<unsigned>(CDirectDrive::kMomentaryTimeoutMs));
  m_drive.Set(m_drive.GetNullValue());
  // Clearing the flag makes the timeout act and trace once, not on every later tick. The next
  // Pressed sets it again.
  m_bDriving = false;
}

// ---- the lists ----

CListPage::CListPage(std::string caption, const ListMaker& list, std::function<void(int)> run)
    : UI::CStandaloneDialog(kDialogId) {
  AddEntry(std::make_unique<UI::CSetCaption>(std::move(caption)));
  AddEntry(std::make_unique<UI::CSetControlText>(kInstruction, kSelectControllerText));
  // The list maker is called here, inside the constructor, and is not kept, so it may capture the
  // caller's locals by reference. The run function is moved into the handler and lives as long as
  // the list does.
  AddEntry(list([this, run = std::move(run)](int data, UI::CProceedObject*) {
    // OK with nothing selected runs nothing, yet the page still stays open. A chosen item runs its
    // whole modal dialog inside this call, and StayOpen follows only when that dialog has closed.
    if (data != UI::CFreeListBoxEntry::kNoItem && data >= 0) run(data);
    StayOpen();
  }));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

namespace {

std::vector<UINT> ItemsOf(bool measureOffset) {
  std::vector<UINT> items{eSetNull, eAdjustSensitivity};
  if (measureOffset) items.push_back(eMeasureOffset);
  return items;
}

}  // namespace

// The names are passed without a move because names.front() is read in the same argument list,
// whose evaluation order is unspecified. The first controller is preselected, and an empty list
// gets kNoItem.
CSelectController::CSelectController(std::vector<UINT> names, std::function<void(int, UI::CProceedObject*)> proceed)
    : UI::CFreeListBoxAssignSelectedOnProceed(CListPage::kList, names, std::move(proceed),
                                              names.empty() ? kNoItem : static_cast<int>(names.front()), false, true) {}
CGradeItemList::CGradeItemList(bool measureOffset, std::function<void(int, UI::CProceedObject*)> proceed)
    : UI::CFreeListBoxAssignSelectedOnProceed(CListPage::kList, ItemsOf(measureOffset), std::move(proceed), eSetNull,
                                              false, true) {}
CSteeringItemList::CSteeringItemList(std::function<void(int, UI::CProceedObject*)> proceed)
    : UI::CFreeListBoxAssignSelectedOnProceed(CListPage::kList, ItemsOf(true), std::move(proceed), eSetNull, false,
                                              true) {}
CSlopeItemList::CSlopeItemList(std::function<void(int, UI::CProceedObject*)> proceed)
    : UI::CFreeListBoxAssignSelectedOnProceed(CListPage::kList, ItemsOf(false), std::move(proceed), eSetNull, false,
                                              true) {}

// ---- Set Null ----

CSetNullDialog::CSetSliderToDefault::CSetSliderToDefault(UI::CSliderControlEntry<int>& slider)
    : UI::CSoftkeyEntry(Text(kDefaultText), 0, 0), m_slider(slider) {}

void CSetNullDialog::CSetSliderToDefault::Pressed(CWnd& /*dialog*/) {
  // Integer division: the position of the key value 0.
  const int scale = m_slider.GetScale();
  // With a minimum of -100 and scale 1 this gives trunc(100.5) = 100; with scale 3 the division
  // yields -33 and the position is 33. The scale must not be 0.
  m_slider.SetPosition(static_cast<int>(std::trunc(0.5 - m_slider.GetMinimum() / scale)));
}

// The magnitude is 0 because this dialog adds no drive keys; the slider alone moves the output.
CSetNullDialog::CSetNullDialog(const std::string& name, const kavren::CControllerOutputKeys& keys, int32_t controller)
    : CDirectDriveDialog(kDialogId, CDirectDrive::ForKeys(controller, keys, 0)) {
  AddEntry(std::make_unique<UI::CSetCaption>(TextWith(kSetNullCaption, name)));
  auto slider = std::make_unique<UI::CSliderControlEntry<int>>(
      kSlider, keys.NullPoint, UI::CSliderControlEntry<int>::eWriteOnApply, 1,
      [this](int value) { SliderChanged(value); },
      std::make_shared<UI::CPublishOnceOnChange<CConfigurationChange>>(
          static_cast<EConfigurationChange>(kControllersChanged), 0u));
  // Must be set before the move gives the slider to the dialog, and before the Default key below
  // binds a reference to it.
  m_pSlider = slider.get();
  AddEntry(std::move(slider));
  // Five blanks put the Default key in the sixth position.
  AddBlankSoftkeys(5);
  AddSoftkey(std::make_unique<CSetSliderToDefault>(*m_pSlider));
  WriteTraceIfEnabled(kInfo, "Modifying %s\n", keys.NullPoint.GetName().c_str());
}

void CSetNullDialog::SliderChanged(int value) {
  // The output follows the slider at once, while the key is written only on apply. This comes
  // before the window test, so a change made without a window still reaches the drive; that test
  // also keeps m_pSlider from being used before it is set.
  GetDrive().Set(value);
  if (!m_hWnd) return;
  const double minimum = m_pSlider->GetMinimum(), maximum = m_pSlider->GetMaximum();
  const double position = m_pSlider->GetPosition();
  // For a range of -100..100 and scale 1, position 150 stands for the value 50 and shows (150 -
  // 100 + 100) * 100 / 200 = 75. An empty range shows 0 instead of dividing by zero.
  const int percent = maximum > minimum
                          ? static_cast<int>(std::trunc((position * m_pSlider->GetScale() + minimum + maximum) * 100 /
                                                        (maximum - minimum)))
                          : 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", percent);
  ::SetDlgItemText(m_hWnd, kPercent, text);
}

// ---- Adjust Sensitivity ----

CCalibrateControllerDialog::CCalibrateControllerDialog(const std::string& name,
                                                       const kavren::CControllerOutputKeys& keys,
                                                       int32_t /*controller*/, UINT dialogId)
    : UI::CStandaloneDialog(dialogId) {
  AddEntry(std::make_unique<UI::CSetCaption>(TextWith(kSensitivityCaption, name)));
  // The slider's step argument follows the key's maximum, but the text is always 200 times the
  // gain, rounded: a gain of 0.123 gives trunc(24.6 + 0.5) = 25.
  const double maximum = keys.Gain.GetAttributes().max;
  auto slider = std::make_unique<UI::CSliderControlEntry<double>>(
      kSlider, keys.Gain, UI::CSliderControlEntry<double>::eWriteOnApply, maximum / 200, [this](double gain) {
        if (!m_hWnd) return;
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::trunc(200 * gain + 0.5)));
        ::SetDlgItemText(m_hWnd, kGainText, text);
      });
  m_pSlider = slider.get();
  AddEntry(std::move(slider));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  WriteTraceIfEnabled(kInfo, "Modifying %s\n", keys.Gain.GetName().c_str());
}

// Rear steering passes through here with eFrontSteering too. That has no effect, because the base
// constructor ignores its controller argument and the keys alone decide which output is edited.
// kDialogId is this class's own 19, which hides the base's 16.
CCalibrateSteeringBase::CCalibrateSteeringBase(const std::string& name, const kavren::CControllerOutputKeys& keys)
    : CCalibrateControllerDialog(name, keys, eFrontSteering, kDialogId) {}

// ---- Measure Offset ----

CMeasureOffset::COffsetEntry::COffsetEntry(store::CAppSettings& store, const store::CKeyID<double>& key)
    : UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>>(kEdit, kUnits, store, key, false, true, 0,
                                                                         nullptr),
      m_offsetKey(key) {}

// Refuses an entry that reads as kNone, an unbound key and a value outside the key's range, all
// with the same message. Returning false stops the proceed, and the focus goes back to the edit so
// the operator can correct it.
bool CMeasureOffset::COffsetEntry::CanProceed() {
  const double value = ReadEdit();
  if (value != kNone && m_offsetKey.IsBound() && m_offsetKey.IsValueInRange(value)) return true;
  const store::CKeyAttributes attributes = m_offsetKey.GetAttributes();
  char minimum[32], maximum[32];
  std::snprintf(minimum, sizeof minimum, "%.1f", attributes.min);
  std::snprintf(maximum, sizeof maximum, "%.1f", attributes.max);
  ShowMessageBox(20102, kRangeText, 20509, minimum, maximum);
  if (GetEdit().m_hWnd) GetEdit().SetFocus();
  return false;
}

CMeasureOffset::CMeasureOffset(const std::string& name, const store::CKeyID<double>& offsetKey)
    : UI::CStandaloneDialog(kDialogId) {
  AddEntry(std::make_unique<UI::CSetCaption>(TextWith(kMeasureOffsetCaption, name)));
  AddEntry(std::make_unique<COffsetEntry>(PavingStore(), offsetKey));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

// ---- the command ----

namespace {

void PublishControllersChanged() { PublishConfigurationChange(kControllersChanged, 0); }

void RunItem(int item, const SController& controller) {
  const std::string name = Text(controller.name);
  const kavren::CControllerOutputKeys& keys = KeysOf(controller.index);
  const bool steering = controller.index == eFrontSteering || controller.index == eRearSteering;
  switch (item) {
    case eSetNull: {
      CSetNullDialog dialog(name, keys, controller.index);
      // The result is not needed: the slider was given its own publisher for the configuration
      // change, unlike in the two cases below.
      dialog.Run();
      break;
    }
    case eAdjustSensitivity: {
      INT_PTR result = IDCANCEL;
      if (steering) {
        CCalibrateSteeringBase dialog(name, keys);
        result = dialog.DoModal();
      } else {
        CCalibrateControllerDialog dialog(name, keys, controller.index);
        result = dialog.DoModal();
      }
      // Published only after OK, so leaving with Esc does not make the interfaces take settings
      // again.
      if (result == IDOK) PublishControllersChanged();
      break;
    }
    case eMeasureOffset: {
      const kavren::CPavingKeys& k = kavren::GetPavingKeys();
      // Slope and rear grade would fall through to the front steering offset, but their item lists
      // do not offer Measure Offset. Offering it there needs a key chosen here first.
      const store::CKeyID<double>& key = controller.index == eFrontGrade ? k.KerbFrontElevationSensorOffsetDistance
                                         : controller.index == eRearSteering
                                             ? k.CurrentRearSteering.ControlPointOffset
                                             : k.CurrentFrontSteering.ControlPointOffset;
      CMeasureOffset dialog(name, key);
      if (dialog.DoModal() == IDOK) PublishControllersChanged();
      break;
    }
    default: break;
  }
}

void RunController(const SController& controller) {
  const int32_t index = controller.index;
  CListPage page(
      Text(controller.name),
      [index](CListPage::Proceed proceed) -> std::unique_ptr<UI::CEntry> {
        // Of the two grade controllers only Front Grade gets Measure Offset; steering always has
        // it and slope never does.
        if (index == eFrontGrade || index == eRearGrade)
          return std::make_unique<CGradeItemList>(index == eFrontGrade, std::move(proceed));
        if (index == eSlope) return std::make_unique<CSlopeItemList>(std::move(proceed));
        return std::make_unique<CSteeringItemList>(std::move(proceed));
      },
      [controller](int item) { RunItem(item, controller); });
  page.DoModal();
}

}  // namespace

void Run() {
  const kavren::CPavingKeys& k = kavren::GetPavingKeys();
  if (k.MachineType.GetValue() != kavren::eKerbAndGutterMachine) return;
  // The model is read once per command, so the list does not change while the page is open.
  const std::vector<SController> controllers = ControllersOfModel(static_cast<int>(k.KerbMachineModel.Get()));
  std::vector<UINT> names;
  for (const SController& c : controllers) names.push_back(c.name);
  CListPage page(
      Text(kCaption),
      [&names](CListPage::Proceed proceed) { return std::make_unique<CSelectController>(names, std::move(proceed)); },
      [controllers](int name) {
        // The list hands back the text id, not a position, so the ids within one model's list must
        // stay distinct; a duplicate would open two controller pages in turn.
        for (const SController& c : controllers)
          if (static_cast<int>(c.name) == name) RunController(c);
      });
  page.DoModal();
}

}  // namespace CCalibrateControllerOutputs

}  // namespace setup
