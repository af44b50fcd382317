/*
 * Captures the machine position at once, optionally lets the operator edit the next name and code,
 * and then has the point store record the point. Dialog and store exchange the name and code
 * through the coverage settings: the entries read them when constructed and write them back in
 * Apply. The recent lists are separate modal dialogs, opened by soft keys that hand the chosen
 * text back to the owning dialog's edits. Capture has to come before the dialog, and the dialog
 * before recording.
 */
#include "Kelvor/reporting/RecordPointDialog.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/reporting/PointStore.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/WindowManager.h"
#include "settings/schema/CommonSections.h"

namespace reporting {

namespace {

namespace C = regid::Coverage;

constexpr UINT kRecordingPoint = 5275;
constexpr UINT kPointName = 5276;
constexpr UINT kNameBlank = 5277;
constexpr UINT kNameTooLong = 5278;
constexpr UINT kNameInUse = 5279;
constexpr UINT kCannotStore = 5280;
constexpr UINT kPressOK = 20509;
constexpr UINT kSelect = 20411;
constexpr UINT kYes = 20082;
constexpr UINT kNo = 20083;
constexpr char kRecentNames[] = "Recent\nNames";
constexpr char kRecentCodes[] = "Recent\nCodes";
// Shared by the name and code edits, so both take the same set of characters.
constexpr UINT kTextClasses =
    eClassSpace | eClassUpper | eClassLower | eClassDigits | eClassPunctuation | eClassSign | eClassDecimalPoint;

// Text of nothing but white space gives an empty string, which is what the blank-name check relies
// on. " PT8 " has its first kept character at 1 and its last at 3, so three characters from 1 are
// returned.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Fills one placeholder: the first occurrence is replaced, and text without it comes back
// unchanged.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The code edit, stored in RecordedPointsNextCode; a blank code is allowed.
class CCodeEntry : public UI::CFreeStringEditEntry {
 public:
  CCodeEntry()
      : CFreeStringEditEntry(CRecordPointDialog::kCode, ReadString(ESection::eCoverage, C::RecordedPointsNextCode),
                             true, kTextClasses) {}
  void Apply() override { WriteString(ESection::eCoverage, C::RecordedPointsNextCode, Trim(GetText())); }
};

// "Always prompt for each point": No or Yes, stored in RecordedPointsAlwaysPrompt.
class CPromptEntry : public UI::CEntry {
 public:
  CPromptEntry() : m_edit(0, 1, ReadBool(ESection::eCoverage, C::RecordedPointsAlwaysPrompt) ? 1 : 0) {
    m_edit.m_bWrap = true;
  }
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, CRecordPointDialog::kPrompt, m_edit); }
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    m_edit.SetLabels({{0, LoadResourceString(kNo)}, {1, LoadResourceString(kYes)}});
    // The labels are set after the value, so the value is shown again, provided the edit already
    // has a window.
    if (m_edit.m_hWnd) m_edit.ShowValue();
  }
  // Compares with the setting as it is stored now, not with the value read at construction.
  bool HasChanged() override {
    return (m_edit.GetValue() != 0) != ReadBool(ESection::eCoverage, C::RecordedPointsAlwaysPrompt);
  }
  void Apply() override { WriteBool(ESection::eCoverage, C::RecordedPointsAlwaysPrompt, m_edit.GetValue() != 0); }

 private:
  CCStringLabelledEnumEdit m_edit;
};

}  // namespace

void RecordPointCommand(bool showDialog) {
  CRecordPointDialog dialog(GetPointStore());
  dialog.RunRecordPoint(showDialog);
}

// ---- The name entry -----------------------------------------------------------------------------

CRecordPointDialog::CNameEntry::CNameEntry(std::shared_ptr<CPointStore> store)
    : CFreeStringEditEntry(kName, ReadString(ESection::eCoverage, C::RecordedPointsNextName), true, kTextClasses),
      m_pStore(std::move(store)) {}

// The checks run on the trimmed name, in the order blank, too long, taken. `freeName` is written
// for a taken name alone, which lets the caller tell that case from the others.
std::string CRecordPointDialog::CNameEntry::Validate(const std::string& typed, const CPointStore& store,
                                                     std::string* freeName) {
  const std::string name = Trim(typed);
  if (name.empty()) return LoadResourceString(kNameBlank);
  if (name.size() > CPointNamePattern::kMaxNameLength)
    return Replace(LoadResourceString(kNameTooLong), "%1", std::to_string(CPointNamePattern::kMaxNameLength));
  if (!store.IsNameUsed(name)) return std::string();
  CStoredPoint point;
  point.m_strName = name;
  // Changes the name in place to a free one: with PT5 and PT6 stored, PT5 becomes PT7.
  store.MakeUniqueName(&point);
  *freeName = point.m_strName;
  return Replace(Replace(LoadResourceString(kNameInUse), "%1", name), "%2", point.m_strName);
}

bool CRecordPointDialog::CNameEntry::CanProceed() {
  // Without a store there is nothing to check the name against, so it is accepted.
  if (!m_pStore) return true;
  std::string freeName;
  const std::string message = Validate(GetText(), *m_pStore, &freeName);
  if (message.empty()) return true;
  // Puts the free name into the edit, so pressing OK again accepts it. A blank or overlong text
  // stays as typed for the operator to correct.
  if (!freeName.empty()) SetText(freeName);
  ShowMessageBoxStrings(LoadResourceString(kPointName), message, LoadResourceString(kPressOK));
  if (GetEdit().m_hWnd) GetEdit().SetFocus();
  return false;
}

void CRecordPointDialog::CNameEntry::Apply() {
  WriteString(ESection::eCoverage, C::RecordedPointsNextName, Trim(GetText()));
}

void CRecordPointDialog::CNameEntry::SetText(const std::string& text) {
  if (GetEdit().m_hWnd) GetEdit().SetText(text);
}

// ---- The record-point dialog ------------------------------------------------------------------

CRecordPointDialog::CRecordPointDialog(std::shared_ptr<CPointStore> store)
    : UI::CStandaloneDialog(kDialogId), m_pStore(std::move(store)) {
  // The raw pointers are taken before ownership moves to the dialog's entry list; SetEntryText
  // uses them later.
  auto name = std::make_unique<CNameEntry>(m_pStore);
  m_pName = name.get();
  auto code = std::make_unique<CCodeEntry>();
  m_pCode = code.get();
  AddEntry(std::move(name)).AddEntry(std::move(code)).AddEntry(std::make_unique<CPromptEntry>());
  std::vector<std::string> names, codes;
  if (m_pStore) {
    m_pStore->GetRecentNames(&names);
    m_pStore->GetRecentCodes(&codes);
  }
  // Names go first, which makes them soft key 0 when both lists exist. A list holding one empty
  // code is not empty and still gets its key.
  if (!names.empty()) AddSoftkey(std::make_unique<CPointStoreMRU::CListSoftkey>(CPointStoreMRU::eNames, names, this));
  if (!codes.empty()) AddSoftkey(std::make_unique<CPointStoreMRU::CListSoftkey>(CPointStoreMRU::eCodes, codes, this));
}

CRecordPointDialog::~CRecordPointDialog() = default;

void CRecordPointDialog::SetEntryText(int control, const std::string& text) {
  if (control == kName && m_pName) m_pName->SetText(text);
  if (control == kCode && m_pCode && m_pCode->GetEdit().m_hWnd) m_pCode->GetEdit().SetText(text);
}

// Asking uses up the pending flag, so a second call falls back to the setting. RunRecordPoint
// skips this call when the dialog is required anyway, and the flag then stays set for the next
// point.
bool CRecordPointDialog::ShouldPrompt() {
  if (m_pStore && m_pStore->IsPromptPending()) {
    m_pStore->SetPromptPending(false);
    return true;
  }
  return ReadBool(ESection::eCoverage, C::RecordedPointsAlwaysPrompt);
}

// Each reason other than insufficient accuracy is shown as a file error.
void CRecordPointDialog::ShowRecordError(int reason) {
  const std::string why = reason == CPointStore::eInsufficientAccuracy ? "Insufficient accuracy." : "File error.";
  ShowMessageBoxStrings("Error Recording Point", LoadResourceString(kCannotStore) + "\n" + why,
                        LoadResourceString(kPressOK));
}

void CRecordPointDialog::RunRecordPoint(bool dialogRequired) {
  if (!m_pStore) return;
  // Taken before anything is shown, so the time the operator spends in the dialog does not move
  // the point.
  if (!m_pStore->CapturePosition(true)) {
    ShowRecordError(CPointStore::eInsufficientAccuracy);
    return;
  }
  std::unique_ptr<CActionMessageWindow> transient;
  // The message window needs a parent; with no managed window the flow runs on without the
  // message.
  if (CWnd* top = CQM_WindowManager::GetTopManagedCWnd()) transient = std::make_unique<CActionMessageWindow>(top);
  if (!dialogRequired && !ShouldPrompt()) {
    if (transient) transient->ShowText(kRecordingPoint);
  } else {
    const INT_PTR answer = m_runModal ? m_runModal(*this) : DoModal();
    // Cancelling leaves before RecordPoint, so the captured position is not stored.
    if (answer != IDOK) return;
  }
  int reason = 0;
  const bool recorded = m_pStore->RecordPoint(&reason);
  // Asks for hiding after a delay: the message stays readable for a second although this function
  // returns at once.
  if (transient) transient->Hide(kTransientMs);
  if (!recorded) ShowRecordError(reason);
}

// ---- The recent lists ---------------------------------------------------------------------------

CPointStoreMRU::CListSoftkey::CListSoftkey(EMode mode, std::vector<std::string> list, CRecordPointDialog* owner)
    : CSoftkeyEntry(mode == eNames ? kRecentNames : kRecentCodes, 0, 0),
      m_mode(mode),
      m_list(std::move(list)),
      m_pOwner(owner) {}

// The list dialog works on a copy, so the key can be pressed repeatedly. Cancelling leaves the
// edit as it was.
void CPointStoreMRU::CListSoftkey::Pressed(CWnd&) {
  CPointStoreMRU list(m_mode, m_list);
  if (list.DoModal() != IDOK || !m_pOwner) return;
  m_pOwner->SetEntryText(m_mode == eNames ? CRecordPointDialog::kName : CRecordPointDialog::kCode, list.GetResult());
}

CPointStoreMRU::CPointStoreMRU(EMode mode, std::vector<std::string> list)
    : UI::CStandaloneDialog(kDialogId), m_mode(mode), m_list(std::move(list)) {
  auto entry =
      std::make_unique<UI::CFreeListBoxEntry>(kList, std::vector<UINT>{}, UI::CFreeListBoxEntry::kNoItem, false, true);
  m_pList = entry.get();
  AddEntry(std::move(entry));
}

BOOL CPointStoreMRU::OnInitDialog() {
  // The base class has to run first, because the list and the static text filled below are
  // controls of the created dialog.
  const BOOL result = UI::CStandaloneDialog::OnInitDialog();
  const std::string caption = LoadResourceString(kSelect);
  GetDialogSheet().SetWindowText(caption.c_str());
  SetWindowText(caption.c_str());
  // The first text is the initial selection; an empty list passes an empty string rather than
  // calling front(), which would be undefined.
  m_pList->FillTexts(m_list, m_list.empty() ? std::string() : m_list.front());
  ::SetDlgItemText(m_hWnd, kText,
                   m_mode == eNames ? "Select a Point Name from the list of recent \"patterns\"."
                                    : "Select a Point Code from the list of recent codes.");
  return result;
}

void CPointStoreMRU::OnOK() {
  // The selection is copied before the base class ends the dialog, so GetResult still works after
  // DoModal has returned.
  m_strResult = m_pList->GetSelectedText();
  UI::CStandaloneDialog::OnOK();
}

}  // namespace reporting
