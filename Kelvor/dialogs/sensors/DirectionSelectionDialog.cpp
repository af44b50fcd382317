/*
 * Runs a modal dialog that announces a direction of travel and edits a lock setting. The lock is
 * copied into m_bLocked on construction, toggled there by a softkey, and written back by OnOK,
 * which the two direction keys also go through. A file-wide flag lets one dialog stay open at a
 * time, and the instance that set it clears it.
 */
#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"

#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/SensorSections.h"

namespace sensors {

namespace {

// UI thread only, like the dialog.
bool g_bDirectionDialogOpen = false;
// The mark of a key that operators without the option do not get.
constexpr COLORREF kManagerOnlyMark = 255;

bool ReadLocked() { return ReadBool(ESection::eGPS, regid::GPS::DirectionIsLocked); }

}  // namespace

bool CDirectionSelectionDialog::IsOpen() { return g_bDirectionDialogOpen; }

CDirectionSelectionDialog::CDirectionSelectionDialog(CWnd* parent)
    : CSubscribingDialog(kDialogId, parent), m_bLocked(ReadLocked()) {}

// A second dialog that was turned away does not own the flag, so its end must not clear the first
// one's.
CDirectionSelectionDialog::~CDirectionSelectionDialog() {
  if (m_bOwnsOpenFlag) g_bDirectionDialogOpen = false;
}

void CDirectionSelectionDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kForwardPicture, m_forward);
  DDX_Control(exchange, kReversePicture, m_reverse);
}

void CDirectionSelectionDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  // Leaves before m_bOwnsOpenFlag is set, so the destructor of this instance does not touch the
  // flag.
  if (g_bDirectionDialogOpen) {
    GetDialogSheet().EndDialog(IDCANCEL);
    return;
  }
  g_bDirectionDialogOpen = true;
  m_bOwnsOpenFlag = true;
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    for (auto [index, bitmap] : {std::pair{kForwardKey, kForwardBitmap}, std::pair{kReverseKey, kReverseBitmap}}) {
      if (auto button = keys->GetButton(index)) {
        button->SetCaption(std::string(), 0);
        button->SetBitmapId(bitmap);
      }
    }
  }
  UpdateLockKey();
  m_forward.Initialise();
  m_reverse.Initialise();
  if (HFONT font = GetFontSlot(kLargeFontSlot))
    ::SendDlgItemMessage(m_hWnd, kHeading, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
}

// Runs on opening and after each toggle, so the caption follows m_bLocked while the mark is worked
// out again from the options.
void CDirectionSelectionDialog::UpdateLockKey() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  auto button = keys ? keys->GetButton(kLockKey) : nullptr;
  if (!button) return;
  if (!IsOperatorOptionEnabledInList(kLockOption)) {
    button->SetCaption(std::string(), 0);
    return;
  }
  // On only because every option is (manager mode): the key is marked as not the operators'.
  const COLORREF mark = IsOperatorOptionSelectedInList(kLockOption) ? 0 : kManagerOnlyMark;
  button->SetCaption(std::string("Direction:\n") + (m_bLocked ? "Locked" : "Unlocked"), mark);
}

void CDirectionSelectionDialog::SoftkeyReleased(int index) {
  switch (index) {
    case kForwardKey:
      // Published before OnOK, so listeners get the direction first and the lock change second.
      PublishSimpleUIEvent(kForwardEvent, 0);
      OnOK();
      break;
    case kReverseKey:
      PublishSimpleUIEvent(kReverseEvent, 0);
      OnOK();
      break;
    case kLockKey:
      // Without the option the key is blank: its physical key must not change a lock that the
      // operator cannot see and that OK would then store.
      if (!IsOperatorOptionEnabledInList(kLockOption)) break;
      m_bLocked = !m_bLocked;
      UpdateLockKey();
      break;
    default: break;
  }
}

void CDirectionSelectionDialog::OnOK() {
  // Stored before it is announced, so a listener that reads the setting on the message finds the
  // new lock.
  WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, m_bLocked);
  PublishConfigurationChange(kDirectionLockChanged, 0);
  CSubscribingDialog::OnOK();
}

void CDirectionSelectionDialog::OnCancel() {
  // Compares with the setting as it is now: a lock toggled twice is back at the stored value and
  // closes without a question.
  if (m_bLocked != ReadLocked() &&
      ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                            "Press OK to close without saving changes, or press Esc to cancel.") == IDCANCEL)
    return;
  CSubscribingDialog::OnCancel();
}

void CDirectionSelectionDialog::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  // Ends the sheet directly, not through OnCancel, so a toggled lock is dropped without the
  // question.
  if (event && static_cast<unsigned int>(event->GetEvent()) == kCloseEvent) GetDialogSheet().EndDialog(IDCANCEL);
}

}  // namespace sensors
