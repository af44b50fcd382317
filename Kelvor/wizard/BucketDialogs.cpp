/*
 * Shows the list of excavator buckets with its soft keys, and a small modal dialog for the bucket
 * focus. The list box holds only names; the choice itself lives in m_selection, so a soft key's
 * action, OK and Cancel first copy the highlighted row into it and then let it act. After a soft
 * key's action the list is filled again from m_selection. While such an action or the question on
 * leaving runs, m_bHandling turns away further keys, OK and Cancel.
 */
#include "Kelvor/wizard/BucketDialogs.h"

#include <string>
#include <utility>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/controls/Controls.h"
#include "settings/AppSettings.h"

namespace {

// Posted by the dialog to itself and handled in WindowProc.
constexpr UINT kStartFirstBucket = WM_APP + 92;

// Soft key, caption and the operator option that offers it.
struct SSelectionKey {
  int m_nPosition;
  const char* m_pszCaption;
  int m_nOption;
};
// The position finds the button and also picks the case in SoftkeyReleased. There Delete is the
// default case, so a new row needs a case of its own.
constexpr SSelectionKey kSelectionKeys[] = {{0, "Modify", 106}, {1, "Create\nNew", 107}, {5, "Delete", 108}};

bool IsOffered(int option) {
  // A program that has registered no options list offers every key.
  return GetProgramOperatorOptions() == nullptr || IsOperatorOptionEnabledInList(option);
}

std::string ToUtf8(const std::u16string& text) { return WideToUtf8String(text.data(), text.size()); }

// A changed focus: the guidance sensors chosen again for it, in one revision, then announced so
// that the position calculation reads the focus again.
class CFocusChanged : public UI::CSomethingChanged {
 public:
  // The focus is read back from the settings, so the new value must be stored before this runs.
  void Changed() override {
    store::CChangeSet changes;
    CVerticalGuidanceSettings().ApplyFocusChange(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus),
                                                 &changes);
    // Committed before the announcement, so that whoever reads the settings in answer to it finds
    // the new sensor choice.
    changes.Commit();
    PublishConfigurationChange(0, 0);
  }
};

}  // namespace

// ---- Bucket selection ---------------------------------------------------------------------------

CSelectExcavatorBucketDialog::CSelectExcavatorBucketDialog(CWnd* parent, CBucketSelection::WizardRunner wizard)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_selection(std::move(wizard), [](const std::string& title, const std::string& text, const std::string& action) {
        // Any answer but OK counts as no.
        return ShowMessageBoxStrings(title, text, action) == IDOK;
      }) {}

void CSelectExcavatorBucketDialog::OnAfterInit() {
  m_selection.FillBucketList(Utf8ToWideString(GetCurrentBucketName().c_str()));
  ShowList();
  if (m_selection.GetItems().empty()) {
    // The first bucket's wizard runs once the dialog is up.
    ::PostMessage(m_hWnd, kStartFirstBucket, 0, 0);
    return;
  }
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  for (const SSelectionKey& key : kSelectionKeys) {
    std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(key.m_nPosition) : nullptr;
    // The option's soft-key state marks a key that operators do not get while the options are
    // being edited.
    if (button && IsOffered(key.m_nOption))
      button->SetCaption(key.m_pszCaption, static_cast<COLORREF>(GetOperatorOptionSoftkeyStateInList(key.m_nOption)));
  }
}

void CSelectExcavatorBucketDialog::ShowList() {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  if (!list) return;
  ::SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const std::u16string& name : m_selection.GetItems())
    ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToUtf8(name).c_str()));
  // The list sorts itself: select by the name.
  const std::string selected = ToUtf8(m_selection.GetSelectedName());
  // Starting at -1 searches the whole list; a name that is not found selects row 0 instead.
  const LRESULT index =
      ::SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(selected.c_str()));
  ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index == LB_ERR ? 0 : index), 0);
  ::SetFocus(list);
}

// Rows of the sorted list do not match the indexes of GetItems(): with the items "Wide", "Deep"
// the list shows "Deep" in row 0, but its index is 1. The row's text is therefore looked up among
// the items. Without a highlighted row the selection becomes -1; a text that matches no item
// leaves it as it was.
void CSelectExcavatorBucketDialog::ReadSelection() {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const LRESULT index = list ? ::SendMessage(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (index == LB_ERR) {
    m_selection.Select(-1);
    return;
  }
  char text[512] = {};
  ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  const std::u16string name = Utf8ToWideString(text);
  const std::vector<std::u16string>& items = m_selection.GetItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) m_selection.Select(static_cast<int>(i));
}

LRESULT CSelectExcavatorBucketDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kStartFirstBucket) {
    const int result = m_selection.Open();
    // Zero keeps the dialog open; any other result closes it and is passed on as the dialog's own.
    if (result != 0) GetDialogSheet().EndDialog(result);
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CSelectExcavatorBucketDialog::SoftkeyReleased(int position) {
  if (m_bHandling) return;
  const SSelectionKey* key = nullptr;
  for (const SSelectionKey& k : kSelectionKeys)
    if (k.m_nPosition == position) key = &k;
  // A key without a caption can still be pressed, so the option is checked here as well.
  if (!key || !IsOffered(key->m_nOption)) return;
  ReadSelection();
  // The action may open a message box or a wizard, and input arriving meanwhile must not start a
  // second action on the same selection.
  m_bHandling = true;
  bool last = false;
  switch (position) {
    case 0: m_selection.Modify(); break;
    case 1: m_selection.CreateNew(); break;
    default: last = m_selection.Delete(); break;
  }
  m_bHandling = false;
  ShowList();
  // When Delete returns true the dialog closes with the wizard's cancel result, not with IDCANCEL.
  if (last) GetDialogSheet().EndDialog(CNewBucketWizard::kResultCancel);
}

void CSelectExcavatorBucketDialog::OnOK() {
  if (m_bHandling) return;
  // Read first, so that Accept works on the row highlighted now.
  ReadSelection();
  m_selection.Accept();
  GetDialogSheet().EndDialog(IDOK);
}

void CSelectExcavatorBucketDialog::OnCancel() {
  if (m_bHandling) return;
  ReadSelection();
  m_bHandling = true;
  // MayCancel can refuse, and the dialog then stays open.
  const bool leave = m_selection.MayCancel();
  m_bHandling = false;
  if (leave) GetDialogSheet().EndDialog(IDCANCEL);
}

// ---- Bucket focus -------------------------------------------------------------------------------

CBucketFocusDialog::CBucketFocusDialog() : CStandaloneDialog(kDialogId, std::make_shared<CFocusChanged>()) {
  // Left, centre, right, with the values "BladeFocus" stores for them.
  auto list =
      std::make_unique<CFocusListEntry>(kList, std::vector<std::pair<UINT, int>>{{20308, 0}, {4295, 2}, {20309, 1}},
                                        GetRegistry(), regid::Navigation::BladeFocus);
  // Taken before the move, which leaves the local pointer empty; m_pList does not own the entry.
  m_pList = list.get();
  AddEntry(std::move(list));
}

INT_PTR ShowBucketFocusDialog() {
  CBucketFocusDialog dialog;
  return dialog.DoModal();
}
