/*
 * Lets the operator edit a pair of target IDs, with the machine type deciding which two settings
 * keys the pair stands for. Each edit is an entry that finds its key by name, loads the key's
 * range and value, and reports a change against the value it loaded. On OK the dialog first
 * compares the two edits, then hands both entries one change set, lets the base class apply them
 * and commits once. The entries belong to the dialog's base, which the dialog and its soft key
 * reach through plain pointers.
 */
#include "Kavren/setup/TargetIdDialog.h"

#include <memory>
#include <string>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/Ctrls.h"
#include "settings/AppSettings.h"

namespace kavren::setup {

const char kFrontTargetIdKey[] = "Machine.Paver.CurbMachine.DeviceHandler.FrontNK255.TargetID";
const char kRearTargetIdKey[] = "Machine.Paver.CurbMachine.DeviceHandler.RearNK255.TargetID";
const char kLeftTargetIdKey[] = "Machine.Paver.ZWJ.DeviceHandler.LeftNK255.TargetID";
const char kRightTargetIdKey[] = "Machine.Paver.ZWJ.DeviceHandler.RightNK255.TargetID";

namespace {

constexpr UINT kDialog = 69;
constexpr int kFirstEdit = 97, kSecondEdit = 198, kFirstLabel = 100, kSecondLabel = 200;
constexpr UINT kIdsMustDiffer = 291;

// An integer key edited in an enumerating edit: the key's range, written on OK when changed.
// A key that does not exist (its device handler was never made) leaves the edit empty and
// writes nothing.
class CIntegerKeyEditEntry final : public UI::CEntry {
 public:
  // The key is looked up, not created. The range 1 to 16 holds until Initialise replaces it with
  // the range of the key that was found.
  CIntegerKeyEditEntry(int control, const char* keyName) : m_nControl(control), m_edit(1, 16, 1) {
    if (store::CAppSettings* store = GetPavingKeys().MachineType.GetStore()) m_key.Find(*store, keyName);
  }
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, m_nControl, m_edit); }
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    if (!m_key.IsBound()) return;
    const store::CKeyAttributes range = m_key.GetAttributes();
    m_edit.SetMinimum(static_cast<int>(range.min));
    m_edit.SetMaximum(static_cast<int>(range.max));
    // The loaded value is what HasChanged compares with, so an edit moved away and back again
    // writes nothing.
    m_nStored = m_key.GetValue();
    m_edit.SetValue(m_nStored);
  }
  void Show(bool show) override {
    if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
  bool HasChanged() override { return m_key.IsBound() && m_edit.m_hWnd && m_edit.GetValue() != m_nStored; }
  void Apply() override {
    // The value goes into the change set given by SetChangeSet, so that call has to come before
    // the dialog applies its entries.
    if (HasChanged()) m_key.SetValue(m_edit.GetValue(), m_pChanges);
  }
  void SetChangeSet(store::CChangeSet* changes) { m_pChanges = changes; }
  // Changes the edit alone; the key keeps its value until OK.
  void ToDefault() {
    if (m_key.IsBound()) m_edit.SetValue(m_key.GetDefault());
  }
  int GetValue() { return m_edit.GetValue(); }
  int GetControl() const { return m_nControl; }

 private:
  int m_nControl;
  store::CKeyID<int> m_key;
  CEnumEdit m_edit;
  int m_nStored = 0;
  store::CChangeSet* m_pChanges = nullptr;
};

class CTargetDlg final : public UI::CStandaloneDialog {
 public:
  // The machine type is read once, here, and the labels and the comparison on OK use the same
  // copy, so they match the keys chosen below.
  CTargetDlg() : CStandaloneDialog(kDialog), m_nType(GetPavingKeys().MachineType.Get()) {
    const char* first = m_nType == eKerbAndGutterMachine ? kFrontTargetIdKey : kLeftTargetIdKey;
    const char* second = m_nType == eKerbAndGutterMachine ? kRearTargetIdKey : kRightTargetIdKey;
    // For other machine types no entries and no Default key are added, and both pointers stay
    // null.
    if (m_nType == eKerbAndGutterMachine || m_nType == ePaver) {
      auto a = std::make_unique<CIntegerKeyEditEntry>(kFirstEdit, first);
      auto b = std::make_unique<CIntegerKeyEditEntry>(kSecondEdit, second);
      // The plain pointers are taken before the entries are moved into the dialog; afterwards a
      // and b are empty.
      m_pFirst = a.get();
      m_pSecond = b.get();
      AddEntry(std::move(a));
      AddEntry(std::move(b));
      AddSoftkey(std::make_unique<CDefaultKey>(*this));
    }
    AddBlankSoftkeys(5);
  }
  void OnAfterInit() override {
    CStandaloneDialog::OnAfterInit();
    if (m_nType == eKerbAndGutterMachine) {
      SetDlgItemText(kFirstLabel, LoadResourceStringOrEmpty(447).c_str());
      SetDlgItemText(kSecondLabel, LoadResourceStringOrEmpty(448).c_str());
    } else if (m_nType == ePaver) {
      SetDlgItemText(kFirstLabel, LoadResourceStringOrEmpty(449).c_str());
      SetDlgItemText(kSecondLabel, LoadResourceStringOrEmpty(450).c_str());
      // Position 1 hides the second row and position 2 the first; at 3 both stay visible.
      const int masts = GetPavingKeys().PaverMastPosition.GetValue();
      if (masts == 1) Hide(kSecondLabel, *m_pSecond);
      if (masts == 2) Hide(kFirstLabel, *m_pFirst);
    }
  }
  void OnOK() override {
    if (!IsOpen()) return;
    // With one mast the hidden edit still holds a value the operator cannot see, so the two are
    // compared only on a kerb machine or a paver with both masts.
    const bool compare =
        m_nType == eKerbAndGutterMachine || (m_nType == ePaver && GetPavingKeys().PaverMastPosition.GetValue() == 3);
    // With 9 in both edits the message appears and the dialog stays open, before a change set even
    // exists.
    if (compare && m_pFirst && m_pFirst->GetValue() == m_pSecond->GetValue()) {
      ShowSetupMessage(kIdsMustDiffer);
      return;
    }
    // Both IDs change in one revision, so no handler ever sees the two targets equal.
    store::CChangeSet changes;
    if (m_pFirst) {
      m_pFirst->SetChangeSet(&changes);
      m_pSecond->SetChangeSet(&changes);
    }
    // The base class applies the entries, which fills the change set, so the commit has to follow
    // it.
    CStandaloneDialog::OnOK();
    changes.Commit();
  }

 private:
  class CDefaultKey final : public UI::CSoftkeyEntry {
   public:
    explicit CDefaultKey(CTargetDlg& dialog)
        : CSoftkeyEntry(LoadResourceStringOrEmpty(20310), 0, 0), m_dialog(dialog) {}
    void Pressed(CWnd& /*dialog*/) override {
      CWnd* focus = CWnd::GetFocus();
      // Focus on the first edit picks the first entry; focus elsewhere, or no focus at all, picks
      // the second. Both pointers are set whenever this key exists, since it is added along with
      // the entries.
      if (focus && focus->GetDlgCtrlID() == kFirstEdit)
        m_dialog.m_pFirst->ToDefault();
      else
        m_dialog.m_pSecond->ToDefault();
    }

   private:
    CTargetDlg& m_dialog;
  };

  void Hide(int label, CIntegerKeyEditEntry& entry) {
    if (CWnd* control = GetDlgItem(label)) control->ShowWindow(SW_HIDE);
    // Only the window is hidden; the entry stays in the dialog.
    entry.Show(false);
  }

  int m_nType;
  CIntegerKeyEditEntry* m_pFirst = nullptr;
  CIntegerKeyEditEntry* m_pSecond = nullptr;
};

}  // namespace

// The parent is ignored, and the result is the modal loop's own.
int ShowTargetIdDialog(CWnd* /*parent*/) {
  CTargetDlg dialog;
  return static_cast<int>(dialog.DoModal());
}

}  // namespace kavren::setup
