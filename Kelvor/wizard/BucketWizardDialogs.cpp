/*
 * Turns the wizard's pages into modal soft-key dialogs and carries the operator's answers into the
 * wizard. RunBucketWizardPageDialog builds the dialog for a page number; once its window exists,
 * OnAfterInit runs the open hook, attaches the edits, fills the controls from the wizard's values
 * and sets the keys. OK goes to the page's Accept method, which checks the entry or takes a
 * measurement, stores the result in the wizard and calls GoOn for the pages that follow. While
 * those run, m_bHandling keeps the outer page from acting on its own keys.
 */
#include "Kelvor/wizard/BucketWizardDialogs.h"

#include <cmath>
#include <vector>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/wizard/BucketSensorReadings.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "Kelvor/wizard/BucketWizardPages.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "host/controls/Controls.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace {

constexpr int kHeadingFontSlot = 10;
constexpr int kBackKey = 4;
constexpr int kOkKey = 5;
constexpr UINT kOkBitmap = 20215;    // the forward arrow
constexpr UINT kBackBitmap = 20216;  // the backward arrow
// Stands for a length that has no value. It is compared exactly, so it must be passed on unchanged
// and never scaled.
constexpr double kAbsent = 1e308;
constexpr DWORD kMeasuringMinimumMs = 1000;

// This table and the two below are indexed by page number. A missing entry would still compile and
// leave a zero or null at the end, so a new page needs a value in all three.
constexpr UINT kTemplates[CNewBucketWizard::kPageCount] = {1094, 1022, 1027, 1045, 1030, 1031,
                                                           1023, 1025, 1024, 1029, 1026};
constexpr const char* kHeadings[CNewBucketWizard::kPageCount] = {
    "Check Calibration",      "Bucket Name",       "Tilt Bucket",
    "Tilt Calibration",       "Dimensions",        "Level Bucket Pins",
    "Level Bucket Tilt Axis", "Level Bucket Tips", "Dimension",
    "Raise Left Bucket Tip",  "Finished!"};
constexpr UINT kPictures[CNewBucketWizard::kPageCount] = {20502, 0, 0, 0, 283, 359, 341, 339, 353, 338, 0};

const char kNoPosition[] =
    "No new machine position arrived. Check the machine's sensors, then press OK to measure again.";
const char kNoTiltReading[] =
    "No new bucket tilt sensor reading arrived. Check the bucket tilt sensor, then press OK to measure again.";
const char kMeasuring[] = "Measuring";

std::string ToUtf8(const std::u16string& text) { return WideToUtf8String(text.data(), text.size()); }

// Text beyond 511 bytes is cut off. The buffer starts zeroed, so a control that does not exist
// gives an empty string.
std::string DialogText(HWND dialog, int id) {
  char text[512] = {};
  ::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text, such as a bucket named "%1", is not expanded again and the loop ends. The searched text
// must not be empty.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

CDistanceUnitsDescriptor DistanceUnits() {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  return units;
}

// The keys of the set-up copy carry the limits the edits are checked against.
CExcavatorBucket LimitsBucket() {
  return CExcavatorBucket(std::string(CExcavatorBucket::kSetupBucketsPath) + ".DefaultBucket", "DefaultBucket");
}

// One row ties a length's edit and unit label to its error text, its limit key and its place in
// the bucket's values. Filling, checking and storing page 4 all loop over the same rows, so a new
// length needs just a new row, besides its entry in kEditIds. The row order is also the order in
// which errors are reported.
struct SDimensionEdit {
  int m_nEdit;
  int m_nUnit;
  UINT m_nErrorText;
  store::CKeyID<double> CExcavatorBucket::*m_pKey;
  double CBucketParameters::*m_pValue;
};
const SDimensionEdit kDimensionEdits[] = {
    {CBucketWizardPageDialog::kEditGH, CBucketWizardPageDialog::kUnitGH, 2242, &CExcavatorBucket::m_LengthGH,
     &CBucketParameters::LengthGH},
    {CBucketWizardPageDialog::kEditGI, CBucketWizardPageDialog::kUnitGI, 2243, &CExcavatorBucket::m_LengthGI,
     &CBucketParameters::LengthGI},
    {CBucketWizardPageDialog::kEditGJ, CBucketWizardPageDialog::kUnitGJ, 2241, &CExcavatorBucket::m_LengthGJ,
     &CBucketParameters::LengthGJ},
    {CBucketWizardPageDialog::kEditWidth, CBucketWizardPageDialog::kUnitWidth, 2244, &CExcavatorBucket::m_Width,
     &CBucketParameters::Width},
};

// The position here is the index into m_edits, so the list must have exactly kEditCount entries.
constexpr int kEditIds[] = {CBucketWizardPageDialog::kNameEdit,  CBucketWizardPageDialog::kEditGH,
                            CBucketWizardPageDialog::kEditGI,    CBucketWizardPageDialog::kEditGJ,
                            CBucketWizardPageDialog::kEditWidth, CBucketWizardPageDialog::kEditJK};

// G-I is the one length that may be negative, which agrees with the triangle check accepting
// ratios from -1 to 1.
UINT EditClasses(int id) {
  if (id == CBucketWizardPageDialog::kNameEdit) return eClassSpace | eClassUpper | eClassDigits;
  if (id == CBucketWizardPageDialog::kEditGI) return kSignedDecimal;
  return kUnsignedDecimal;
}

}  // namespace

UINT CBucketWizardPageDialog::GetTemplateId(int page) {
  return page >= 0 && page < CNewBucketWizard::kPageCount ? kTemplates[page] : 0;
}
const char* CBucketWizardPageDialog::GetHeading(int page) {
  return page >= 0 && page < CNewBucketWizard::kPageCount ? kHeadings[page] : "";
}
UINT CBucketWizardPageDialog::GetPictureId(int page) {
  return page >= 0 && page < CNewBucketWizard::kPageCount ? kPictures[page] : 0;
}

// Keeps a reference to the wizard, which must outlive the dialog because even the destructor may
// still call it through CloseHook.
CBucketWizardPageDialog::CBucketWizardPageDialog(CNewBucketWizard& wizard, int page)
    : CWizardPage(GetTemplateId(page)), m_wizard(wizard), m_nPage(page) {}

CBucketWizardPageDialog::~CBucketWizardPageDialog() { CloseHook(); }

std::string CBucketWizardPageDialog::GetNoteText() const { return m_hWnd ? DialogText(m_hWnd, kNote) : std::string(); }

std::string CBucketWizardPageDialog::ItemText(int id) const { return DialogText(m_hWnd, id); }

// Does nothing when the page has no button at that position. The old bitmaps are deleted first, so
// passing 0 leaves the key without a picture, which is how a disabled OK key looks.
void CBucketWizardPageDialog::SetKey(int position, const std::string& caption, UINT bitmap) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(position) : nullptr;
  if (!button) return;
  button->DeleteBitmaps();
  if (bitmap) button->SetBitmapId(bitmap);
  // A key with both (Back) is too narrow for them side by side: its text goes above the arrow.
  button->SetPicturePlacement(bitmap && !caption.empty() ? eSoftkeyTextAbove : eSoftkeyPictureLeft);
  button->SetCaption(caption, 0);
  if (button->m_hWnd) ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
}

void CBucketWizardPageDialog::SetNote(const std::string& text) { ::SetDlgItemText(m_hWnd, kNote, text.c_str()); }

// The window is created at the first measurement and reused after that. Showing it clears the
// note, so the message of a failed attempt does not stand beside a new one.
void CBucketWizardPageDialog::ShowMeasuring(bool shown) {
  if (shown) {
    SetNote("");
    if (!m_pMeasuring) m_pMeasuring = std::make_unique<CActionMessageWindow>(this);
    m_pMeasuring->Show(kMeasuring, std::string());
  } else if (m_pMeasuring) {
    // Up for a second at least, so that a quick measurement is still seen.
    m_pMeasuring->Hide(kMeasuringMinimumMs);
  }
}

// Does nothing when the hooks are already open, so a second call cannot overwrite m_bModeBefore
// with the mode this page set itself.
void CBucketWizardPageDialog::OpenHook() {
  if (m_bHooked) return;
  m_bHooked = true;
  if (m_nPage == 3 && m_wizard.IsMeasuring()) {
    m_wizard.SendBucketMeasuringNotice(true);
    m_bNoticeOn = true;
  }
  if (m_nPage == 5) m_statusSubscription.Subscribe(this);
  // Page 4 belongs to the measurement only when a tilt measurement will follow it; pages 5 to 9
  // are part of it in any case.
  const bool fit = (m_nPage == 4 && m_wizard.IsMeasuring()) || (m_nPage >= 5 && m_nPage <= 9);
  if (!fit) return;
  CConfigMenuServices& services = GetConfigMenuServices();
  // The mode must be read before it is switched. Example: page 4 finds false and switches to true,
  // page 5 nested in it finds true. Closing page 5 puts back true, which page 4 still needs, and
  // closing page 4 puts back false.
  m_bModeBefore = services.IsChildControlInSecondMode();
  m_bFitted = true;
  services.FitChildControlToClient(true);
}

// Called from GoOn, OnDestroy and the destructor. m_bHooked lets the first call do the work and
// turns the later ones into no-ops.
void CBucketWizardPageDialog::CloseHook() {
  if (!m_bHooked) return;
  m_bHooked = false;
  // The notice the page sent goes off even when the operator's answer has ended the condition.
  if (m_bNoticeOn)
    m_wizard.EndBucketMeasuringNotice();
  else if (m_nPage == 3)
    m_wizard.SendBucketMeasuringNotice(false);
  m_bNoticeOn = false;
  m_statusSubscription.Release();
  if (!m_bFitted) return;
  m_bFitted = false;
  GetConfigMenuServices().FitChildControlToClient(m_bModeBefore);
}

void CBucketWizardPageDialog::OnDestroy() {
  CloseHook();
  CWizardPage::OnDestroy();
}

// The order matters here: the hook opens before the base set-up, the edits are attached before
// they are filled, and the position check comes last.
void CBucketWizardPageDialog::OnAfterInit() {
  OpenHook();
  CWizardPage::OnAfterInit();
  if (HFONT font = GetFontSlot(kHeadingFontSlot))
    ::SendDlgItemMessage(m_hWnd, kHeading, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  ::SetDlgItemText(m_hWnd, kHeading, GetHeading(m_nPage));
  if (!m_wizard.m_title.empty()) {
    const std::string title = ToUtf8(m_wizard.m_title);
    ::SetWindowText(m_hWnd, title.c_str());
    if (GetDialogSheet().m_hWnd) ::SetWindowText(GetDialogSheet().m_hWnd, title.c_str());
  }
  if (const UINT picture = GetPictureId(m_nPage)) {
    // Pages 4 and 8 show their picture in a control of their own; the other pages with a picture
    // use kPicture.
    const int control = m_nPage == 4 ? kDimensionsPicture : m_nPage == 8 ? kLengthJKPicture : kPicture;
    if (HBITMAP bitmap = LoadBitmapResource(picture))
      ::SendDlgItemMessage(m_hWnd, control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
  // What may be typed: letters, digits and spaces in the name, a number in a length.
  for (int i = 0; i < kEditCount; ++i)
    if (::GetDlgItem(m_hWnd, kEditIds[i])) m_edits[i].Attach(kEditIds[i], this, EditClasses(kEditIds[i]));
  // Needs the edits attached above: Edit() returns null for an unattached one, and its length
  // would silently stay blank.
  InitialiseControls();
  // Pages 0 and 1 get no Back key. SoftkeyReleased tests the same page limit, so the two must
  // change together.
  if (m_nPage >= 2) SetKey(kBackKey, "Back", kBackBitmap);
  if (m_nPage == 10)
    SetKey(kOkKey, "Finish", 0);
  else
    SetKey(kOkKey, "", kOkBitmap);
  // Must follow the key set-up above, which would otherwise put the arrow back on a key that is
  // disabled for lack of accuracy.
  if (m_nPage == 5 || m_nPage == 6) UpdatePositionKey();
}

// Fills the page from the wizard's values, not from the store. An Accept method writes its values
// before the next page opens, so a page left with Back and entered again shows what was last
// accepted on it.
void CBucketWizardPageDialog::InitialiseControls() {
  CBucketParameters& v = m_wizard.m_values;
  HWND list = ::GetDlgItem(m_hWnd, kList);
  // The value goes to the index the list reports for the new item, so it stays with its text even
  // if the list sorts its items.
  const auto addItem = [list](const char* text, int value) {
    const LRESULT index = ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ::SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), value);
  };
  // Selects by the stored value, not by position. When no item has the value, nothing is selected:
  // style 0 on a page that does not offer the quick hitch finds only 1 and 2, and AcceptList then
  // waits for a choice.
  const auto selectValue = [list](int value) {
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      if (static_cast<int>(::SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value)
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ::SetFocus(list);
  };
  const CDistanceUnitsDescriptor units = DistanceUnits();
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  // The unit label is written even when the length is absent; the edit itself then stays empty.
  const auto showLength = [&](int edit, int unit, double value) {
    ::SetDlgItemText(m_hWnd, unit, units.m_strLabel.c_str());
    if (value != kAbsent)
      if (CQM_Edit* window = Edit(edit)) SetDoubleToWindow(window, value, formatter, &formatter.m_dScale, true);
  };
  switch (m_nPage) {
    case 1: {
      std::vector<std::u16string> stored;
      for (const std::string& name : ListStoredBucketNames()) stored.push_back(Utf8ToWideString(name.c_str()));
      // A bucket still called DefaultBucket gets a free name as a suggestion, for example BUCKET03
      // when BUCKET01 and BUCKET02 are stored. The suggestion reaches the wizard only when
      // AcceptName takes it.
      const std::u16string shown = v.name == u"DefaultBucket" ? MakeFreeBucketName(stored) : v.name;
      ::SetDlgItemText(m_hWnd, kNameEdit, ToUtf8(shown).c_str());
      break;
    }
    case 2:
      if (m_wizard.m_bOfferQuickHitch) {
        addItem("Yes - On the quick hitch", 0);
        addItem("Yes - On the bucket", 1);
      } else {
        addItem("Yes", 1);
      }
      addItem("No", 2);
      selectValue(v.TiltMechanismStyle);
      break;
    case 3:
      addItem("Yes", 1);
      addItem("No", 0);
      // A newly opened page starts at No whatever was answered before, so a recalibration has to
      // be chosen anew.
      selectValue(0);
      break;
    case 4:
      for (const SDimensionEdit& e : kDimensionEdits) showLength(e.m_nEdit, e.m_nUnit, v.*e.m_pValue);
      break;
    // The unit label of this page has the same control id as the G-J unit on page 4.
    case 8: showLength(kEditJK, kUnitGJ, v.Length_jk); break;
    case 9: {
      // A factor of exactly 1.0 is taken to mean metres; any other unit gets the text with the
      // larger numbers.
      const std::string text = MakeRaiseLeftTipText(units.m_dFactor == 1.0, units.m_strLabel);
      ::SetDlgItemText(m_hWnd, kRaiseTipText, text.c_str());
      break;
    }
    case 10:
      ::SetDlgItemText(m_hWnd, kFinishedText, ReplaceAll(ItemText(kFinishedText), "%1", ToUtf8(v.name)).c_str());
      break;
    default: break;
  }
  // Pages without an edit end up asking for kEditJK, which they do not have, and skip the block.
  // The selection range lies past the end of the text, so the caret lands behind the last
  // character.
  if (CQM_Edit* edit = Edit(m_nPage == 1 ? kNameEdit : m_nPage == 4 ? kEditGH : kEditJK)) {
    ::SetFocus(edit->m_hWnd);
    ::SendMessage(edit->m_hWnd, EM_SETSEL, 0x7FFF, 0x7FFF);
  }
}

CQM_Edit* CBucketWizardPageDialog::Edit(int id) {
  for (int i = 0; i < kEditCount; ++i)
    if (kEditIds[i] == id) return m_edits[i].m_hWnd ? &m_edits[i] : nullptr;
  return nullptr;
}

// Without a status argument the newest kept message is used, and the local shared pointer keeps it
// alive while status points into it. No message at all counts as not accurate. When accuracy
// returns, the note is cleared only if it is the waiting text, so a failed measurement's message
// stays readable.
void CBucketWizardPageDialog::UpdatePositionKey(const CMachinePositionStatus* status) {
  const std::shared_ptr<const CMachinePositionStatus> newest =
      status ? nullptr : KeepLatestMessage::GetLatest<CMachinePositionStatus>::Get(0);
  if (!status) status = newest.get();
  m_bOkEnabled = status && status->IsHighAccuracy();
  SetKey(kOkKey, "", m_bOkEnabled ? kOkBitmap : 0);
  if (!m_bOkEnabled)
    SetNote("Waiting for a high accuracy machine position.");
  else if (GetNoteText() == "Waiting for a high accuracy machine position.")
    SetNote("");
}

// Blocks inside ContinueFrom until the nested pages have finished. Back returns false with this
// page still open. Another result ends this page with the same value, so the GoOn of the page
// outside receives it and ends too: Finish on page 10 gives 1, which closes page 9, then page 8
// and so on.
bool CBucketWizardPageDialog::GoOn() {
  m_bHandling = true;
  // The pins page lets the position status go while the pages after it run, and takes it again
  // when the operator comes back to it.
  const bool rehook = m_nPage == 5;
  if (rehook) CloseHook();
  const int result = m_wizard.ContinueFrom(m_nPage);
  // The window may have gone while the nested pages ran, so the hooks reopen only when it still
  // exists.
  if (rehook && result == CNewBucketWizard::kResultBack && m_hWnd) OpenHook();
  m_bHandling = false;
  if (result == CNewBucketWizard::kResultBack) return false;
  End(result);
  return true;
}

// CheckBucketName trims the text in place, so the trimmed name is the one stored. Passing the
// loaded name lets a modified bucket keep its own name, although that name is in the stored list.
bool CBucketWizardPageDialog::AcceptName() {
  std::vector<std::u16string> stored;
  for (const std::string& name : ListStoredBucketNames()) stored.push_back(Utf8ToWideString(name.c_str()));
  std::u16string text = Utf8ToWideString(ItemText(kNameEdit).c_str());
  const EBucketNameCheck check = CheckBucketName(&text, m_wizard.m_loaded.name, stored);
  if (check != EBucketNameCheck::eAccepted) {
    const CBucketPageMessage message = DescribeBucketNameError(check, text);
    ShowMessageBoxStrings(message.title, message.text, message.action);
    ::SetFocus(::GetDlgItem(m_hWnd, kNameEdit));
    return false;
  }
  m_wizard.m_values.name = text;
  return GoOn();
}

bool CBucketWizardPageDialog::AcceptList() {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const LRESULT selected = ::SendMessage(list, LB_GETCURSEL, 0, 0);
  // Without a selection the page simply stays open, and the wizard's values are left alone.
  if (selected < 0) return false;
  const int value = static_cast<int>(::SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (m_nPage == 2)
    m_wizard.m_values.TiltMechanismStyle = value;
  else
    m_wizard.m_bRecalibrateQuickHitch = value != 0;
  // An answer that ends the measuring condition ends the notice this page sent on opening.
  if (m_bNoticeOn && !m_wizard.IsMeasuring()) {
    m_wizard.EndBucketMeasuringNotice();
    // With the flag still set, CloseHook would announce the end a second time.
    m_bNoticeOn = false;
  }
  return GoOn();
}

// Works in two passes: all checks come first, and the values are written only when they have
// passed. A refused entry therefore leaves the wizard's earlier lengths complete instead of half
// replaced.
bool CBucketWizardPageDialog::AcceptDimensions() {
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  const CExcavatorBucket limits = LimitsBucket();
  for (const SDimensionEdit& e : kDimensionEdits) {
    CQM_Edit* edit = Edit(e.m_nEdit);
    if (edit && !ValidateEditAgainstKeyID(edit, e.m_nErrorText, limits.*e.m_pKey, formatter, true, false)) return false;
  }
  // The triangle from the lengths as shown: a ratio is the same in any unit.
  const double none = kAbsent;
  const double gi = GetDoubleFromWindow(Edit(kEditGI), &none, &none);
  const double gj = GetDoubleFromWindow(Edit(kEditGJ), &none, &none);
  // Two absent lengths skip the check. For example G-I -0.8 with G-J 1.0 passes, while 1.2 with
  // 1.0 brings up the message.
  if ((gi != kAbsent || gj != kAbsent) && !IsBucketTriangleValid(gi, gj)) {
    ShowMessageBoxStrings("Parameter Value Error",
                          "The ratio of length G-I to length G-J must be between " + formatter.FormatRatioPart(-1.0) +
                              " and " + formatter.FormatRatioPart(1.0) + ".",
                          "Press OK to continue.");
    ::SetFocus(::GetDlgItem(m_hWnd, kEditGI));
    return false;
  }
  // This second reading applies the formatter's scale, which the ratio check above did without, so
  // that the stored lengths do not depend on the display unit.
  for (const SDimensionEdit& e : kDimensionEdits)
    m_wizard.m_values.*e.m_pValue = GetDoubleFromWindow(Edit(e.m_nEdit), &formatter.m_dScale, &none);
  return GoOn();
}

// Serves both position pages. Page 5 keeps the angle with the pins level, and page 6 subtracts its
// own angle from that, so page 5 must have been accepted first.
bool CBucketWizardPageDialog::AcceptPosition() {
  if (!m_bOkEnabled) return false;
  ShowMeasuring(true);
  const std::shared_ptr<const CExcavatorMachinePosition> position = WaitForNewExcavatorPosition(m_wizard.m_waitSleep);
  ShowMeasuring(false);
  // Nothing has been written yet at this point, so the operator can press OK again without any
  // clean-up.
  if (!position) {
    SetNote(kNoPosition);
    return false;
  }
  const double angle = ComputeBucketPivotAngle(*position);
  if (m_nPage == 5)
    m_wizard.m_dPinsAngle = angle;
  else
    m_wizard.m_values.TiltAxisAngleAdjustment = ComputeTiltAxisAngleAdjustment(m_wizard.m_dPinsAngle, angle);
  return GoOn();
}

// The wait runs while the message window is up, as an argument of the call that judges it. When no
// reading arrives, the values keep their former calibration.
bool CBucketWizardPageDialog::AcceptTipsLevel() {
  ShowMeasuring(true);
  const bool taken = ApplyTipsLevelReading(&m_wizard.m_values, WaitForNewBucketTiltReading(m_wizard.m_waitSleep));
  ShowMeasuring(false);
  if (!taken) {
    SetNote(kNoTiltReading);
    return false;
  }
  return GoOn();
}

bool CBucketWizardPageDialog::AcceptLengthJK() {
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  CQM_Edit* edit = Edit(kEditJK);
  if (edit && !ValidateEditAgainstKeyID(edit, 2250, LimitsBucket().m_Length_jk, formatter, true, false)) return false;
  const double none = kAbsent;
  m_wizard.m_values.Length_jk = GetDoubleFromWindow(Edit(kEditJK), &formatter.m_dScale, &none);
  return GoOn();
}

// Compares the new reading with the calibration taken on page 7, so it depends on that page. After
// a missing reading or too small a tilt the page stays open, and the operator can raise the tip
// further and press OK again.
bool CBucketWizardPageDialog::AcceptLeftTipRaised() {
  ShowMeasuring(true);
  const ETipRaisedResult result =
      ApplyLeftTipRaisedReading(&m_wizard.m_values, WaitForNewBucketTiltReading(m_wizard.m_waitSleep));
  ShowMeasuring(false);
  switch (result) {
    case ETipRaisedResult::eNoReading: SetNote(kNoTiltReading); return false;
    case ETipRaisedResult::eTooSmall: {
      const CBucketPageMessage message = DescribeTiltTooSmall();
      ShowMessageBoxStrings(message.title, message.text, message.action);
      return false;
    }
    case ETipRaisedResult::eAccepted: break;
  }
  return GoOn();
}

// m_bHandling is set while a nested page or the abandon question is up, and a press that arrives
// then is dropped. Pages 0 and 10 have nothing to check and go straight on.
void CBucketWizardPageDialog::OnOK() {
  if (m_bHandling || !IsOpen()) return;
  switch (m_nPage) {
    case 1: AcceptName(); break;
    case 2:
    case 3: AcceptList(); break;
    case 4: AcceptDimensions(); break;
    case 5:
    case 6: AcceptPosition(); break;
    case 7: AcceptTipsLevel(); break;
    case 8: AcceptLengthJK(); break;
    case 9: AcceptLeftTipRaised(); break;
    default: GoOn(); break;
  }
}

// Page 0 closes without a question, and so does a later page when the values still equal the
// loaded ones.
void CBucketWizardPageDialog::OnCancel() {
  if (m_bHandling || !IsOpen()) return;
  if (m_nPage != 0 && !(m_wizard.m_values == m_wizard.m_loaded)) {
    // Keeps a second Cancel, or an OK, from being handled while the question is on screen.
    m_bHandling = true;
    const int answer = ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                             "Press OK to close without saving changes, or press Esc to cancel.");
    m_bHandling = false;
    // The page may have been closed while the question was open, so it is tested again before End.
    if (answer != IDOK || !IsOpen()) return;
  }
  End(CNewBucketWizard::kResultCancel);
}

void CBucketWizardPageDialog::SoftkeyReleased(int position) {
  if (m_bHandling || !IsOpen()) return;
  if (position == kBackKey && m_nPage >= 2) End(CNewBucketWizard::kResultBack);
  if (position == kOkKey) OnOK();
}

namespace {

// The pins page follows the position status while it is open (its hooks subscribe and release).
class CLevelBucketPinsDialog : public CBucketWizardPageDialog {
 public:
  explicit CLevelBucketPinsDialog(CNewBucketWizard& wizard) : CBucketWizardPageDialog(wizard, 5) {}
  using CBucketWizardPageDialog::ProcessMessage;
  // Judges the message that just arrived instead of looking up the newest kept one. A status that
  // comes before the window exists is ignored.
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> status) override {
    if (status && m_hWnd) UpdatePositionKey(status.get());
  }
};

}  // namespace

// A page number outside the range is answered as Cancel, which closes the whole chain instead of
// opening a dialog without a template. Page 5 gets the class that listens to the position status.
int RunBucketWizardPageDialog(CNewBucketWizard& wizard, int page) {
  if (page < 0 || page >= CNewBucketWizard::kPageCount) return CNewBucketWizard::kResultCancel;
  std::unique_ptr<CBucketWizardPageDialog> dialog = page == 5 ? std::make_unique<CLevelBucketPinsDialog>(wizard)
                                                              : std::make_unique<CBucketWizardPageDialog>(wizard, page);
  const INT_PTR result = dialog->DoModal();
  // A page closed from outside (the program's close of every window) counts as Cancel.
  if (result == CNewBucketWizard::kResultOk || result == CNewBucketWizard::kResultBack) return static_cast<int>(result);
  return CNewBucketWizard::kResultCancel;
}

// The wizard's own page runner is the page dialog; it is defined here so that the wizard's logic
// does not depend on its windows.
int CNewBucketWizard::RunPage(int page) { return RunBucketWizardPageDialog(*this, page); }
