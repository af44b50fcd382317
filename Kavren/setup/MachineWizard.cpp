/*
 * Runs the machine set-up wizard and the summary page that starts it. The name page builds the
 * whole chain of pages, and each page writes its answer into one shared working copy; the machine
 * type and model held there decide which later pages are included. Nothing reaches the store until
 * the last page commits the copy, calls the registered rebuild handler and publishes a
 * configuration change, in that order. The summary reads the store directly, so it has to be
 * refilled after a wizard run.
 */
#include "Kavren/setup/MachineWizard.h"

#include <memory>
#include <utility>
#include <vector>

#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/FreeStringEditEntry.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "host/mfc/Ctrls.h"
#include "host/mfc/WinApp.h"
#include "settings/AppSettings.h"

namespace kavren::setup {

namespace {

// Dialog 53 serves both the choice pages and the read-only summary, so a change to its controls
// touches both.
constexpr UINT kListDialog = 53;
constexpr UINT kNameDialog = 132;
constexpr UINT kFinishedDialog = 57;
constexpr int kListControl = 133;
constexpr int kTitleControl = 20587;
constexpr int kNameEdit = 147;
constexpr int kFinishedTitle = 304;
constexpr int kTitleFont = 4;
constexpr unsigned kDesignChanged = 6;
constexpr UINT kMachineSettings = 20226;
constexpr UINT kUpdating = 326;
constexpr DWORD kUpdatingShownMs = 1000;

// Texts of the values (string identifiers).
constexpr UINT kAsphaltPaver = 368, kCurbAndGutter = 423;
constexpr UINT kQuillonQ36 = 150, kVarnetV10 = 185, kBrenmarkSF5B = 217, kBrenmarkSF5C = 409;
constexpr UINT kLeft = 20308, kRight = 20309, kLeftAndRight = 284;
constexpr UINT kYes = 20082, kNo = 20083;
constexpr UINT kManualImperial = 77, kManualMetric = 78, kFixed = 86;
constexpr UINT kVelmantic = 454, kLedraMatic = 456, kOstrem = 455;
constexpr UINT kTowArm = 310, kScreedEnd = 308;

// A function-local static is constructed on first use, so a handler can be registered at any time,
// even during static initialisation. It is empty until then.
std::function<void()>& RebuildHandler() {
  static std::function<void()> handler;
  return handler;
}

std::string Text(UINT id) { return LoadResourceStringOrEmpty(id); }

// Any type other than ePaver, even an unknown number, gets the kerb-and-gutter text.
unsigned MachineTypeTextId(int type) { return type == ePaver ? kAsphaltPaver : kCurbAndGutter; }
// Only 1 and 3 are tested; 2, 0 and any unknown number read as manual metric, so a list page
// always has a valid item to preselect.
unsigned MastTypeTextId(int mastType) {
  return mastType == 1 ? kManualImperial : mastType == 3 ? kFixed : kManualMetric;
}
// Here the fallback is left: 1 and any number other than 2 or 3 give that text.
unsigned MastPositionTextId(int position) { return position == 2 ? kRight : position == 3 ? kLeftAndRight : kLeft; }
unsigned MachineControlTextId(int control) { return control == 2 ? kLedraMatic : control == 3 ? kOstrem : kVelmantic; }

// A list page's list: string identifiers as item data, the working copy's value preselected,
// the page counted as changed when the selection moved.
class CChoiceList final : public UI::CFreeListBoxEntry {
 public:
  CChoiceList(std::vector<UINT> items, UINT preselected)
      : CFreeListBoxEntry(kListControl, std::move(items), static_cast<int>(preselected), true, true) {}
  // The selected item's identifier; 0 when the list is empty or nothing is selected.
  UINT Selected() const {
    // No selection and an empty list both become 0, which OnOK() takes as "nothing chosen". An
    // item must therefore never use 0 as its identifier.
    const int data = GetSelectedData();
    return data < 0 || data == kNoItem ? 0u : static_cast<UINT>(data);
  }
};

// The pages the chain is made of. Each refers to the one working copy.
class CListPage : public UI::CWizardPage {
 public:
  // The derived class passes the preselected identifier at construction, so the list starts from
  // the working copy as it was then.
  CListPage(CMachineWizardSettings& settings, UINT caption, UINT title, std::vector<UINT> items, UINT preselected)
      : CWizardPage(kListDialog), m_settings(settings) {
    AddEntry(std::make_unique<UI::CSetCaption>(caption));
    AddEntry(std::make_unique<UI::CSetControlFont>(kTitleControl, kTitleFont));
    AddEntry(std::make_unique<UI::CSetControlText>(kTitleControl, title));
    // The entry list takes ownership; the raw pointer is kept only so that OnOK() can ask for the
    // selection.
    auto list = std::make_unique<CChoiceList>(std::move(items), preselected);
    m_pList = list.get();
    AddEntry(std::move(list));
  }
  // The choice is stored before the base class handles OK, so that an IsIncluded() asked from
  // there on sees it: with 423 chosen on the type page, the model page's condition is already
  // true. With nothing selected the working copy keeps its value.
  void OnOK() override {
    if (const UINT id = m_pList->Selected()) Store(id);
    CWizardPage::OnOK();
  }

 protected:
  // Maps the chosen identifier back into the working copy; unknown identifiers change nothing.
  virtual void Store(UINT id) = 0;
  // A reference, so the settings must outlive the page; RunMachineSetupWizard() declares them
  // before the first page for that reason.
  CMachineWizardSettings& m_settings;

 private:
  CChoiceList* m_pList = nullptr;
};

// Its answer steers the chain: the model, mould side and sideshift pages need a kerb-and-gutter
// machine, the mast and machine control pages a paver. Changing the type also makes Commit()
// restore the machine defaults.
class CMachineTypePage final : public CListPage {
 public:
  explicit CMachineTypePage(CMachineWizardSettings& s)
      : CListPage(s, 166, 342, {kAsphaltPaver, kCurbAndGutter}, MachineTypeTextId(s.m_nMachineType)) {}

 private:
  void Store(UINT id) override {
    if (id == kCurbAndGutter) m_settings.m_nMachineType = eKerbAndGutterMachine;
    if (id == kAsphaltPaver) m_settings.m_nMachineType = ePaver;
  }
};

// An unknown stored model preselects the SF5B, the fallback of MachineModelTextId().
class CMachineModelPage final : public CListPage {
 public:
  explicit CMachineModelPage(CMachineWizardSettings& s)
      : CListPage(s, 68, 343, {kQuillonQ36, kVarnetV10, kBrenmarkSF5B, kBrenmarkSF5C}, MachineModelTextId(s.m_nModel)) {
  }
  bool IsIncluded() override { return m_settings.m_nMachineType == eKerbAndGutterMachine; }

 private:
  void Store(UINT id) override {
    if (id == kQuillonQ36) m_settings.m_nModel = eQuillonQ36;
    if (id == kVarnetV10) m_settings.m_nModel = eVarnetV10;
    if (id == kBrenmarkSF5B) m_settings.m_nModel = eBrenmarkSF5B;
    if (id == kBrenmarkSF5C) m_settings.m_nModel = eBrenmarkSF5C;
  }
};

class CMoldSidePage final : public CListPage {
 public:
  explicit CMoldSidePage(CMachineWizardSettings& s)
      : CListPage(s, 168, 344, {kLeft, kRight}, s.m_bMoldSideLeft ? kLeft : kRight) {}
  // Asked on two models only. For the Q36 Commit() writes left whatever the working copy says; for
  // the SF5B it writes the side the working copy holds, without a question.
  bool IsIncluded() override {
    return m_settings.m_nMachineType == eKerbAndGutterMachine &&
           (m_settings.m_nModel == eVarnetV10 || m_settings.m_nModel == eBrenmarkSF5C);
  }

 private:
  // Compares the loaded texts, not the identifiers, so the two sides can be told apart only while
  // their texts differ in the current language.
  void Store(UINT id) override { m_settings.m_bMoldSideLeft = Text(id) == Text(kLeft); }
};

class CSideShiftPage final : public CListPage {
 public:
  explicit CSideShiftPage(CMachineWizardSettings& s)
      : CListPage(s, 287, 346, {kYes, kNo}, s.m_bSideshift ? kYes : kNo) {}
  // The Q36 is left out because Load() and Commit() both force sideshift on for it, so an answer
  // would have no effect.
  bool IsIncluded() override {
    return m_settings.m_nMachineType == eKerbAndGutterMachine && m_settings.m_nModel != eQuillonQ36;
  }

 private:
  // As on the mould side page, the texts are compared, so yes and no must have different texts.
  void Store(UINT id) override { m_settings.m_bSideshift = Text(id) == Text(kYes); }
};

class CMastTypePage final : public CListPage {
 public:
  explicit CMastTypePage(CMachineWizardSettings& s)
      : CListPage(s, 74, 75, {kFixed, kManualImperial, kManualMetric}, MastTypeTextId(s.m_nMastType)) {}
  bool IsIncluded() override { return m_settings.m_nMachineType == ePaver; }

 private:
  // The stored numbers do not follow the list order: fixed is the first item but is stored as 3,
  // while the manual masts are 1 and 2. Reordering the list is harmless, renumbering is not.
  void Store(UINT id) override {
    if (id == kManualImperial) m_settings.m_nMastType = 1;
    if (id == kManualMetric) m_settings.m_nMastType = 2;
    if (id == kFixed) m_settings.m_nMastType = 3;
  }
};

class CMastPositionPage final : public CListPage {
 public:
  explicit CMastPositionPage(CMachineWizardSettings& s)
      : CListPage(s, 178, 129, {kLeft, kRight, kLeftAndRight}, MastPositionTextId(s.m_nMastPosition)) {}
  bool IsIncluded() override { return m_settings.m_nMachineType == ePaver; }

 private:
  // The numbers matter beyond this page: Commit() picks the selected mast and the side positions
  // to write from 1, 2 and 3.
  void Store(UINT id) override {
    if (id == kLeft) m_settings.m_nMastPosition = 1;
    if (id == kRight) m_settings.m_nMastPosition = 2;
    if (id == kLeftAndRight) m_settings.m_nMastPosition = 3;
  }
};

class C2DMachineControlPage final : public CListPage {
 public:
  explicit C2DMachineControlPage(CMachineWizardSettings& s)
      : CListPage(s, 69, 81, {kVelmantic, kLedraMatic, kOstrem}, MachineControlTextId(s.m_nMachineControl)) {}
  bool IsIncluded() override { return m_settings.m_nMachineType == ePaver; }

 private:
  void Store(UINT id) override {
    if (id == kVelmantic) m_settings.m_nMachineControl = 1;
    if (id == kLedraMatic) m_settings.m_nMachineControl = 2;
    if (id == kOstrem) m_settings.m_nMachineControl = 3;
  }
};

// The tow-arm or screed-end position of one mast. The pages are part of the chain but never
// shown: the stored values are written back as they were.
class CMastSidePositionPage final : public CListPage {
 public:
  // The base class is built from the parameter, since m_value is not yet bound at that point. Any
  // value other than 2 preselects the tow arm.
  CMastSidePositionPage(CMachineWizardSettings& s, UINT caption, UINT title, int& value)
      : CListPage(s, caption, title, {kTowArm, kScreedEnd}, value == 2 ? kScreedEnd : kTowArm), m_value(value) {}
  bool IsIncluded() override { return false; }

 private:
  void Store(UINT id) override {
    if (id == kTowArm) m_value = 1;
    if (id == kScreedEnd) m_value = 2;
  }
  // Bound to the left or the right position field of the working copy, which lets one class serve
  // both masts.
  int& m_value;
};

// The only page that writes to the store. Leaving the wizard before OK is pressed here leaves the
// stored settings untouched.
class CFinishedPage final : public UI::CWizardPage {
 public:
  explicit CFinishedPage(CMachineWizardSettings& s) : CWizardPage(kFinishedDialog), m_settings(s) {
    AddEntry(std::make_unique<UI::CSetControlFont>(kFinishedTitle, kTitleFont));
  }
  void OnOK() override {
    if (!m_bCommitted) {
      // Once only: a second Enter while the rebuild runs must not write again.
      m_bCommitted = true;
      // "Updating" stays over the page while the settings are written and the modules rebuilt,
      // and for at least a second, so that it can be read. It lies on the main window, which
      // outlives the page that closes right after.
      CWnd* main = AfxGetMainWnd();
      // Falls back to this page when there is no main window or it has no handle yet.
      CActionMessageWindow updating(main && main->m_hWnd ? main : this);
      updating.Show(Text(kUpdating), std::string(), RGB(192, 192, 192));
      // The store is written before the handler runs, so a rebuild that reads the settings gets
      // the new ones.
      m_settings.Commit();
      // The handler is called synchronously and is optional; without one the settings are still
      // written, and just a trace line records that nothing was rebuilt.
      if (RebuildHandler())
        RebuildHandler()();
      else
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                           "Machine settings written; no module rebuild is registered");
      updating.Hide(kUpdatingShownMs);
      // Sent after the rebuild, so the notice does not go out while the old modules are still in
      // place. It is sent even when the operator changed no value, but at most once per page.
      PublishConfigurationChange(kDesignChanged, 0);
    }
    CWizardPage::OnOK();
  }

 private:
  CMachineWizardSettings& m_settings;
  bool m_bCommitted = false;
};

// Head of the chain: it creates all the other pages and, through the ownership flags, deletes them
// when it is destroyed itself.
class CMachineNamePage final : public UI::CWizardPage {
 public:
  explicit CMachineNamePage(CMachineWizardSettings& s) : CWizardPage(kNameDialog), m_settings(s) {
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(165)));
    auto edit = std::make_unique<UI::CFreeStringEditEntry>(kNameEdit, s.m_strName, true,
                                                           eClassSpace | eClassUpper | eClassDigits);
    m_pEdit = edit.get();
    AddEntry(std::move(edit));
    SetOwnsFollowingPages(true);
    // The order of these calls is the order of the pages. All of them are built now, so their
    // preselected items come from the settings as loaded, not from answers given later on earlier
    // pages. Only IsIncluded() reads the working copy afresh.
    AppendPage(new CMachineTypePage(s));
    AppendPage(new CMachineModelPage(s));
    AppendPage(new CMoldSidePage(s));
    AppendPage(new CSideShiftPage(s));
    AppendPage(new CMastTypePage(s));
    AppendPage(new CMastPositionPage(s));
    AppendPage(new C2DMachineControlPage(s));
    AppendPage(new CMastSidePositionPage(s, 180, 305, s.m_nLeftMastPosition));
    AppendPage(new CMastSidePositionPage(s, 182, 306, s.m_nRightMastPosition));
    AppendPage(new CFinishedPage(s));
    // Every page but the last owns the one after it, so deleting this page deletes the chain.
    for (CWizardPage* page = GetNextPage(); page; page = page->GetNextPage()) page->SetOwnsFollowingPages(true);
  }
  // A name that is empty or only blanks shows message 136 and returns without calling the base
  // class, so the wizard does not move on and the working copy keeps the old name.
  void OnOK() override {
    const std::string typed = m_pEdit->GetText();
    const size_t first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
      ShowSetupMessage(136);
      return;
    }
    // Blanks at both ends are dropped and those inside kept. "  KERB 1 " has first = 2 and last =
    // 7, so substr(2, 6) gives "KERB 1".
    const size_t last = typed.find_last_not_of(" \t\r\n");
    m_settings.m_strName = typed.substr(first, last - first + 1);
    CWizardPage::OnOK();
  }

 private:
  CMachineWizardSettings& m_settings;
  UI::CFreeStringEditEntry* m_pEdit = nullptr;
};

// The summary's read-only list of (label, value) rows.
class CSummaryList final : public UI::CEntry {
 public:
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, kListControl, m_list); }
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    // ModifyStyle() takes the styles to remove first: the tab stop goes and LBS_NOSEL is added, as
    // the rows are only for reading.
    m_list.ModifyStyle(WS_TABSTOP, LBS_NOSEL);
    m_list.SetCurSel(-1);
  }
  void Fill(const std::vector<std::pair<UINT, std::string>>& rows) {
    // The control has no window until the dialog's data exchange has attached it; filling it
    // earlier does nothing.
    if (!m_list.m_hWnd) return;
    // Update() runs again after each edit, so the old rows have to go first or they would appear
    // twice.
    m_list.ResetContent();
    m_list.SetColumnSplit(0.4, 4);
    for (const auto& [label, value] : rows) m_list.AddItem(Text(label), value);
  }
  CTwoColumnListBox& GetList() { return m_list; }

 private:
  CTwoColumnListBox m_list;
};

class CMachineSettingsSummary final : public UI::CStandaloneDialog {
 public:
  CMachineSettingsSummary() : CStandaloneDialog(kListDialog) {
    auto list = std::make_unique<CSummaryList>();
    m_pList = list.get();
    AddEntry(std::move(list));
    AddEntry(std::make_unique<UI::CSetCaption>(kMachineSettings));
    AddEntry(std::make_unique<UI::CSetControlFont>(kTitleControl, kTitleFont));
    AddEntry(std::make_unique<UI::CSetControlText>(kTitleControl, kMachineSettings));
    // Five blank keys come first, which puts the edit key in sixth place.
    AddBlankSoftkeys(5);
    AddSoftkey(std::make_unique<CEditMachineKey>(*this));
  }
  // The rows are filled after the base class has finished, because Fill() needs the list's window.
  void OnAfterInit() override {
    CStandaloneDialog::OnAfterInit();
    Update();
  }
  // Refills the rows from the store.
  void Update() {
    CPavingKeys& keys = GetPavingKeys();
    std::vector<std::pair<UINT, std::string>> rows{{134, keys.MachineName.GetValue()},
                                                   {342, MachineTypeText(keys.MachineType.Get())}};
    // The rows depend on the type alone. A kerb-and-gutter machine shows side and sideshift even
    // for models whose wizard skips those pages, and a type that is neither shows just the name
    // and type rows.
    if (keys.MachineType.Get() == eKerbAndGutterMachine) {
      rows.push_back({343, MachineModelText(keys.KerbMachineModel.Get())});
      rows.push_back({344, MoldSideText(keys.KerbMoldSide.Get())});
      rows.push_back({346, SideshiftText(keys.KerbHasSideshift.Get())});
    } else if (keys.MachineType.Get() == ePaver) {
      rows.push_back({75, MastTypeText(keys.PaverMastType.GetValue())});
      rows.push_back({81, MachineControlInterfaceText(keys.PaverMachineControlInterface.Get())});
      rows.push_back({129, MastPositionText(keys.PaverMastPosition.GetValue())});
    }
    m_pList->Fill(rows);
  }
  CSummaryList& GetList() { return *m_pList; }

 private:
  class CEditMachineKey final : public UI::CSoftkeyEntry {
   public:
    explicit CEditMachineKey(CMachineSettingsSummary& summary) : CSoftkeyEntry(Text(372), 0, 0), m_summary(summary) {}
    // The wizard's result is not needed: after a cancelled run Update() simply reads the unchanged
    // store again. The list stays hidden while the wizard is open.
    void Pressed(CWnd& /*dialog*/) override {
      m_summary.GetList().GetList().ShowWindow(SW_HIDE);
      RunMachineSetupWizard(&m_summary);
      m_summary.Update();
      m_summary.GetList().GetList().ShowWindow(SW_SHOW);
    }

   private:
    CMachineSettingsSummary& m_summary;
  };

  CSummaryList* m_pList = nullptr;
};

}  // namespace

std::string MachineTypeText(int type) { return Text(MachineTypeTextId(type)); }
// The SF5B is the fallback for any unknown number, in the wizard as well as in the summary.
unsigned MachineModelTextId(int model) {
  return model == eQuillonQ36     ? kQuillonQ36
         : model == eVarnetV10    ? kVarnetV10
         : model == eBrenmarkSF5C ? kBrenmarkSF5C
                                  : kBrenmarkSF5B;
}
std::string MachineModelText(int model) { return Text(MachineModelTextId(model)); }
std::string MoldSideText(bool left) { return Text(left ? kLeft : kRight); }
std::string SideshiftText(bool sideshift) { return Text(sideshift ? kYes : kNo); }
std::string MastTypeText(int mastType) { return Text(MastTypeTextId(mastType)); }
std::string MastPositionText(int position) { return Text(MastPositionTextId(position)); }
std::string MachineControlInterfaceText(int control) { return Text(MachineControlTextId(control)); }

// Reads only the keys of the stored machine type; the other type's fields keep the defaults of the
// structure. An operator who switches from paver to kerb-and-gutter therefore starts from those
// defaults, not from older stored kerb values.
CMachineWizardSettings CMachineWizardSettings::Load() {
  CPavingKeys& keys = GetPavingKeys();
  CMachineWizardSettings s;
  s.m_strName = keys.MachineName.GetValue();
  s.m_nMachineType = keys.MachineType.Get();
  if (s.m_nMachineType == eKerbAndGutterMachine) {
    s.m_nModel = keys.KerbMachineModel.Get();
    s.m_bMoldSideLeft = keys.KerbMoldSide.GetValue() != 0;
    // The Q36 counts as having sideshift whatever its key holds, matching what Commit() writes.
    s.m_bSideshift = s.m_nModel == eQuillonQ36 || keys.KerbHasSideshift.GetValue() != 0;
  }
  if (s.m_nMachineType == ePaver) {
    s.m_nMastType = keys.PaverMastType.GetValue();
    s.m_nMastPosition = keys.PaverMastPosition.GetValue();
    s.m_nLeftMastPosition = keys.PaverMastPositionLeft.GetValue();
    s.m_nRightMastPosition = keys.PaverMastPositionRight.GetValue();
    s.m_nMachineControl = keys.PaverMachineControlInterface.GetValue();
    s.m_nLightbarType = keys.LightbarType.GetValue();
  }
  return s;
}

// Writes in a fixed order: defaults and type first, then the type's own keys as one change set,
// and last what is derived from them. Without a store it returns with nothing written.
void CMachineWizardSettings::Commit() const {
  CPavingKeys& keys = GetPavingKeys();
  store::CAppSettings* store = keys.MachineType.GetStore();
  if (!store) return;
  // Defaults are restored only when the type changes, and before anything else is written, so that
  // they cannot overwrite the new type or the values below. With the same type, keys the wizard
  // does not handle keep their values.
  if (keys.MachineType.Get() != m_nMachineType) {
    RestoreMachineDefaults(*store);
    keys.MachineType.SetValue(m_nMachineType, nullptr);
  }
  // The type's own keys change together; the screed width follows from the mast position just
  // written, so it is worked out once that is in the store.
  store::CChangeSet changes;
  keys.MachineName.SetValue(m_strName, &changes);
  if (m_nMachineType == ePaver) {
    keys.PaverMastType.SetValue(m_nMastType, &changes);
    keys.PaverMastPosition.SetValue(m_nMastPosition, &changes);
    // Only the sides in use are written. Position 3 selects mast 1 and writes both side positions;
    // position 2 selects mast 2 and writes the right one, leaving the left key as it was.
    if (m_nMastPosition == 1 || m_nMastPosition == 3) {
      keys.PaverMastSelected.SetValue(1, &changes);
      keys.PaverMastPositionLeft.SetValue(m_nLeftMastPosition, &changes);
    }
    if (m_nMastPosition == 2) keys.PaverMastSelected.SetValue(2, &changes);
    if (m_nMastPosition == 2 || m_nMastPosition == 3)
      keys.PaverMastPositionRight.SetValue(m_nRightMastPosition, &changes);
    keys.PaverMachineControlInterface.SetValue(m_nMachineControl, &changes);
    keys.LightbarType.SetValue(m_nLightbarType, &changes);
    changes.Commit();
    keys.PaverScreedWidth.SetValue(GetScreedWidthFromTowArms(), nullptr);
  } else if (m_nMachineType == eKerbAndGutterMachine) {
    // Must be worked out before the model is written. After a change of type it compares with what
    // the store holds once the defaults are restored, not with the earlier machine's value.
    const bool modelChanged = keys.KerbMachineModel.Get() != m_nModel;
    if (modelChanged) keys.KerbMachineModel.SetValue(m_nModel, &changes);
    const bool quillon = m_nModel == eQuillonQ36;
    // The || binds tighter than the ?:, so this reads (quillon || left) ? 1 : 0: a Q36 with the
    // right side in the working copy still stores 1.
    keys.KerbMoldSide.SetValue(quillon || m_bMoldSideLeft ? 1 : 0, &changes);
    // Written on every kerb-and-gutter commit, so a manually chosen orientation goes back to
    // automatic even when only the name was edited.
    keys.KerbMountingOrientation.SetValue(eOrientationAutomatic, &changes);
    keys.KerbHasSideshift.SetValue(quillon || m_bSideshift ? 1 : 0, &changes);
    changes.Commit();
    // Runs after the change set is committed, so the store already holds the new model when the
    // controller keys are selected.
    if (modelChanged) SelectKerbControllerKeys(m_nModel);
  }
}

// True only when the wizard was finished. The settings are declared before the page, so they are
// destroyed after it and the references held by the chain stay valid.
bool RunMachineSetupWizard(CWnd* /*parent*/) {
  CMachineWizardSettings settings = CMachineWizardSettings::Load();
  CMachineNamePage first(settings);
  return first.RunWizard() == UI::CWizardPage::eWizardFinished;
}

void ShowMachineSettingsSummary(CWnd* /*parent*/) {
  CMachineSettingsSummary summary;
  summary.DoModal();
}

// Replaces any earlier handler; an empty function removes it, and the last page then only writes
// its trace line.
void SetRebuildForConfigurationHandler(std::function<void()> handler) { RebuildHandler() = std::move(handler); }

}  // namespace kavren::setup
