/*
 * Lets the user enter the mast measurements and body distances of a paver and stores them. An
 * index dialog starts either a wizard for the masts or a single dialog for the body, and after a
 * successful end of either one the screed width is worked out again and a configuration change is
 * announced. In the wizard, the settings are copied into a list of items, edited there and written
 * back together in one change set. A file-wide flag, set when the measurements page is left,
 * decides which closing page follows. Lengths are held in metres and angles in radians; they are
 * converted only for display and entry.
 */
#include "Kavren/setup/PaverDimensions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "Kavren/setup/PictureEntry.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/IconStatic.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "SharedLib/units/Utilities.h"
#include "host/mfc/Ctrls.h"
#include "settings/AppSettings.h"
#include "settings/dialog/NumericEditEntries.h"

namespace kavren::setup {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Marks a setting or a unit factor that has no value. It is compared with ==, so it must be the
// same number the keys use as their default, and a value must be tested for it before any
// conversion.
constexpr double kNone = 1e308;
constexpr unsigned kMachineConfigurationChanged = 1;
constexpr int kTitleFont = 4;

// Index page.
constexpr UINT kListDialog = 53;
constexpr int kListControl = 133;
constexpr int kListText = 302;
// These text numbers are also the data of the index list's rows; OnOK compares the selected row
// with them.
constexpr UINT kMastMeasurements = 20144, kMachineBody = 117;

// Wizard pages.
constexpr UINT kWelcomeDialog = 20560, kMeasurementsDialog = 20561, kFinishedDialog = 20562, kWarningDialog = 20563;
constexpr UINT kWizardCaption = 436;
constexpr int kPictureControl = 20555, kContinueLine = 20554;
constexpr UINT kWelcomeBitmap = 20002, kWarningBitmap = 20502;
constexpr int kPageTitle = 20587, kPageText = 20588, kClosingText = 20545;
// Control numbers count within one dialog: 20588 is the page text on the welcome pages and the
// editor's label on the measurements page.
constexpr int kMeasurementsTitle = 20586, kMethodLabel = 20557, kMethodText = 20558, kMeasurementList = 20548,
              kEditor = 20551, kEditorLabel = 20588, kEditorUnit = 20546, kOtherList = 20547, kOtherEdit = 20552,
              kOtherLabel = 20556;

// Whether every item of the last measurements page proceeded from had a value: it chooses the
// warning or the finished page.
bool g_bMeasurementsComplete = false;

std::string Text(UINT id) { return LoadResourceStringOrEmpty(id); }

// Reads the unit setting on each call, so a value is always shown and read in the unit that is set
// at that moment.
CDistanceUnitsDescriptor DistanceUnits() {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetPavingKeys().UnitsDistance.GetValue(), true, &units);
  return units;
}

bool IsAngle(const CMastMeasurementItem& item) {
  return item.m_eKind == CMastMeasurementItem::eAngle || item.m_eKind == CMastMeasurementItem::eInvertedAngle;
}

// Display form of a value in the item's unit (metres or radians), no unit.
std::string Display(const CMastMeasurementItem& item, double value) {
  char text[64];
  if (IsAngle(item)) {
    double degrees = value * 180.0 / kPi;
    // A stored 0.1 rad is shown as -5.7 for an inverted item. ReadMeasurement turns the sign back,
    // so the two must stay in step.
    if (item.m_eKind == CMastMeasurementItem::eInvertedAngle) degrees = -degrees;
    std::snprintf(text, sizeof text, "%.1f", degrees);
  } else {
    const CDistanceUnitsDescriptor units = DistanceUnits();
    // A negative number of decimals in the descriptor gives three.
    std::snprintf(text, sizeof text, "%.*f", units.m_nDecimals < 0 ? 3 : units.m_nDecimals, value * units.m_dFactor);
  }
  // No "-0.0" for a value that rounds to nothing.
  std::string shown = text;
  // An angle of -0.04 degrees prints as "-0.0", which holds nothing but "-", "0" and ".", so its
  // sign is removed. "-0.5" contains a 5 and keeps it.
  if (shown.find_first_not_of("-0.") == std::string::npos && shown[0] == '-') shown.erase(0, 1);
  return shown;
}

std::string UnitName(const CMastMeasurementItem& item) {
  // The two bytes are the degree sign in UTF-8.
  return IsAngle(item) ? "\xC2\xB0" : DistanceUnits().m_strLabel;
}

// Call it after the edited distances are stored: the width function takes no arguments and so
// cannot see values still being edited. The new width is set before the announcement, so that
// receivers find it in place.
void ScreedWidthChanged() {
  CPavingKeys& keys = GetPavingKeys();
  keys.PaverScreedWidth.SetValue(GetScreedWidthFromTowArms(), nullptr);
  PublishConfigurationChange(kMachineConfigurationChanged, 0);
}

// A soft key that calls a function.
class CCallSoftkey final : public UI::CSoftkeyEntry {
 public:
  CCallSoftkey(std::string caption, UINT bitmap, std::function<void()> call)
      : CSoftkeyEntry(std::move(caption), bitmap, 0), m_call(std::move(call)) {}
  void Pressed(CWnd& /*dialog*/) override { m_call(); }

 private:
  std::function<void()> m_call;
};

// Shows or hides a control once the page is up.
class CShowControl final : public UI::CEntry {
 public:
  CShowControl(int control, bool show) : m_nControl(control), m_bShow(show) {}
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    // A dialog without this control is left as it is.
    if (CWnd* control = dialog ? dialog->GetDlgItem(m_nControl) : nullptr)
      control->ShowWindow(m_bShow ? SW_SHOW : SW_HIDE);
  }

 private:
  int m_nControl;
  bool m_bShow;
};

// The measurement list with its editor: Up and Down move between items, and an item's typed
// value is checked when it is left.
class CMeasurementListEntry final : public UI::CEntry {
 public:
  explicit CMeasurementListEntry(std::vector<CMastMeasurementItem> items) : m_items(std::move(items)) {}

  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, kMeasurementList, m_list);
    DDX_Control(exchange, kEditor, m_edit);
  }
  void Initialise(CWnd* dialog) override {
    // The base call comes first because Select, run below, gets the dialog from GetDialog().
    CEntry::Initialise(dialog);
    m_list.SetColumnSplit(0.65, 4);
    m_list.ResetContent();
    for (const CMastMeasurementItem& item : m_items) m_list.AddItem(Text(item.m_nLabel), RowValue(item));
    // Minus one means that no item is being edited. It stays so for an empty list, and
    // LeaveCurrent then lets the page go on.
    m_nCurrent = -1;
    // The first row is a mast's heading, which cannot be edited, so the first measurement below it
    // is selected.
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i].m_eKind != CMastMeasurementItem::eHeading) {
        Select(static_cast<int>(i));
        break;
      }
  }
  // The item being edited must hold an accepted value before the page goes on.
  bool CanProceed() override { return LeaveCurrent(); }
  bool HasChanged() override {
    for (const CMastMeasurementItem& item : m_items)
      if (item.m_dValue != item.m_dInitial) return true;
    return false;
  }
  void Discard() override {
    // Only the copies in memory need resetting, because nothing reaches the settings before
    // ApplyInto.
    for (CMastMeasurementItem& item : m_items) item.m_dValue = item.m_dInitial;
  }

  // Up (-1) or Down (+1): checks the item, then selects the previous or next item. Up on the
  // first item scrolls back to the top row.
  void Move(int step) {
    // If the typed value is refused, the selection stays on its item and the message has already
    // been shown.
    if (!LeaveCurrent()) return;
    // Passes over headings. With both masts listed, rows 0 and 8 are headings, so Down from row 7
    // goes to row 9 and Up from row 9 to row 7. Down on the last item does nothing more.
    for (int i = m_nCurrent + step; i >= 0 && i < static_cast<int>(m_items.size()); i += step)
      if (m_items[static_cast<size_t>(i)].m_eKind != CMastMeasurementItem::eHeading) {
        Select(i);
        return;
      }
    // Above the first item there is only its heading, which cannot be selected; scrolling brings
    // it back into view.
    if (step < 0) m_list.SetTopIndex(0);
  }
  bool AllHaveValues() const {
    // Headings carry no measurement and do not count. A list without items counts as complete.
    for (const CMastMeasurementItem& item : m_items)
      if (item.m_eKind != CMastMeasurementItem::eHeading && item.m_dValue == kNone) return false;
    return true;
  }
  // Writes the items whose value differs from the one they were built with.
  void ApplyInto(store::CChangeSet& changes) const {
    for (const CMastMeasurementItem& item : m_items)
      if (item.m_eKind != CMastMeasurementItem::eHeading && item.m_dValue != item.m_dInitial)
        item.m_key.SetValue(item.m_dValue, &changes);
  }
  const std::vector<CMastMeasurementItem>& GetItems() const { return m_items; }
  int GetCurrent() const { return m_nCurrent; }
  CQM_Edit& GetEdit() { return m_edit; }

 private:
  static std::string RowValue(const CMastMeasurementItem& item) {
    // Returns an empty text so that a missing value does not leave a unit standing alone in the
    // column.
    if (item.m_eKind == CMastMeasurementItem::eHeading || item.m_dValue == kNone) return {};
    return FormatMeasurement(item) + " " + UnitName(item);
  }
  // The index must be that of a measurement, not a heading; both callers have checked this.
  void Select(int index) {
    m_nCurrent = index;
    m_list.SetCurSel(index);
    const CMastMeasurementItem& item = m_items[static_cast<size_t>(index)];
    if (CWnd* dialog = GetDialog()) {
      dialog->SetDlgItemText(kEditorLabel, (Text(item.m_nLabel) + ":").c_str());
      dialog->SetDlgItemText(kEditorUnit, UnitName(item).c_str());
    }
    // Digits and "." for unsigned distances; with a sign for the others.
    m_edit.SetCharacterClasses(item.m_eKind == CMastMeasurementItem::eUnsignedDistance ? 72 : 104);
    // The editor gets the number without its unit, because ReadMeasurement accepts nothing after
    // the number.
    m_edit.SetText(item.m_dValue == kNone ? std::string() : FormatMeasurement(item));
    m_edit.SetFocus();
  }
  // Takes the typed text over into the current item and returns false when it is refused. Move and
  // CanProceed both go through here, so neither gets past a refused value.
  bool LeaveCurrent() {
    // With no item selected, or before the edit control has a window, there is nothing to check.
    if (m_nCurrent < 0 || !m_edit.m_hWnd) return true;
    CMastMeasurementItem& item = m_items[static_cast<size_t>(m_nCurrent)];
    CString typed;
    m_edit.GetWindowText(typed);
    double value = kNone;
    if (!ReadMeasurement(item, std::string(typed), &value)) {
      // Puts the selection and the focus back on the item, so that the refused text can be
      // corrected at once.
      m_list.SetCurSel(m_nCurrent);
      m_edit.SetFocus();
      return false;
    }
    if (value != item.m_dValue) {
      item.m_dValue = value;
      // The row is replaced by deleting it and adding it again at the same index, which keeps rows
      // and items in step. Deleting the selected row loses the selection, so it is set again
      // afterwards.
      m_list.DeleteString(static_cast<UINT>(m_nCurrent));
      m_list.AddItem(Text(item.m_nLabel), RowValue(item), m_nCurrent);
      m_list.SetCurSel(m_nCurrent);
    }
    return true;
  }

  std::vector<CMastMeasurementItem> m_items;
  CTwoColumnListBox m_list;
  CQM_Edit m_edit;
  int m_nCurrent = -1;
};

// The text of an integer setting's value in a static control, stepped by a soft key; written
// when it differs from the stored value.
class CStaticTextEnumEntry final : public UI::CEntry {
 public:
  CStaticTextEnumEntry(int control, store::CKeyID<int> key, std::map<int, UINT> texts)
      : m_nControl(control), m_key(std::move(key)), m_texts(std::move(texts)), m_nValue(m_key.GetValue()) {}
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    ShowText();
  }
  bool HasChanged() override { return m_key.GetValue() != m_nValue; }
  void Discard() override { m_nValue = m_key.GetValue(); }
  void Toggle() {
    const store::CKeyAttributes range = m_key.GetAttributes();
    // Steps up by one and returns to the minimum after the maximum. With a range of 1 to 3 the
    // values run 1, 2, 3, 1; a value above the maximum also goes to the minimum.
    m_nValue = m_nValue >= static_cast<int>(range.max) ? static_cast<int>(range.min) : m_nValue + 1;
    ShowText();
  }
  void ApplyInto(store::CChangeSet& changes) const {
    if (m_key.GetValue() != m_nValue) m_key.SetValue(m_nValue, &changes);
  }
  int GetValue() const { return m_nValue; }

 private:
  void ShowText() {
    // A value without an entry in the map leaves the control's text unchanged.
    const auto text = m_texts.find(m_nValue);
    if (CWnd* dialog = GetDialog(); dialog && text != m_texts.end())
      dialog->SetDlgItemText(m_nControl, Text(text->second).c_str());
  }
  int m_nControl;
  store::CKeyID<int> m_key;
  std::map<int, UINT> m_texts;
  // Must stay declared after m_key, because the constructor reads the first value through that
  // member; its parameter has been moved from by then.
  int m_nValue;
};

// Serves as both opening pages of the wizard, which differ only in the text passed in.
class CPaverDimensionsMastWelcomePage final : public UI::CWizardPage {
 public:
  explicit CPaverDimensionsMastWelcomePage(UINT text) : CWizardPage(kWelcomeDialog) {
    AddEntry(std::make_unique<UI::CSetCaption>(kWizardCaption));
    AddEntry(std::make_unique<UI::CSetControlFont>(kPageTitle, kTitleFont));
    AddEntry(std::make_unique<UI::CSetControlText>(kPageTitle, static_cast<UINT>(328)));
    AddEntry(std::make_unique<::setup::CPictureEntry>(kPictureControl, kWelcomeBitmap));
    AddEntry(std::make_unique<UI::CSetControlText>(kPageText, text));
    AddEntry(std::make_unique<UI::CIconStatic>(kContinueLine, std::string()));
  }
};

class CPaverDimensionsMastMeasurementsPage final : public UI::CWizardPage {
 public:
  CPaverDimensionsMastMeasurementsPage() : CWizardPage(kMeasurementsDialog) {
    CPavingKeys& keys = GetPavingKeys();
    AddEntry(std::make_unique<UI::CSetCaption>(kWizardCaption));
    AddEntry(std::make_unique<UI::CSetControlFont>(kMeasurementsTitle, kTitleFont));
    AddEntry(std::make_unique<UI::CSetControlText>(kMeasurementsTitle, kMastMeasurements));
    AddEntry(std::make_unique<CShowControl>(kMethodLabel, true));
    AddEntry(std::make_unique<CShowControl>(kMethodText, true));
    AddEntry(std::make_unique<UI::CSetControlText>(kMethodLabel, static_cast<UINT>(350)));
    AddEntry(std::make_unique<CShowControl>(kMeasurementList, true));
    // The dialog also holds a second list and a second edit with a label; this page has no use for
    // them and hides them here and below.
    AddEntry(std::make_unique<UI::CHideControl>(kOtherList));
    // The items are copied from the settings when the page is built. OnOK builds a new page for
    // each run, so each run starts from the stored values and the current mast position.
    auto list = std::make_unique<CMeasurementListEntry>(BuildMastMeasurementItems(keys.PaverMastPosition.GetValue()));
    // The plain pointer is taken before the move and stays usable while the page owns the entry.
    // The soft keys and ApplyAll reach the list through it.
    m_pList = list.get();
    AddEntry(std::move(list));
    auto method = std::make_unique<CStaticTextEnumEntry>(kMethodText, keys.PaverMastHeightMeasureTo,
                                                         std::map<int, UINT>{{1, 359}, {2, 365}, {3, 20516}});
    m_pMethod = method.get();
    AddEntry(std::move(method));
    AddEntry(std::make_unique<UI::CHideControl>(kOtherLabel));
    AddEntry(std::make_unique<UI::CHideControl>(kOtherEdit));
    // The functions capture this page; that holds because the page owns the soft keys that call
    // them.
    AddSoftkey(std::make_unique<CCallSoftkey>("Up", 20549, [this] { m_pList->Move(-1); }));
    AddSoftkey(std::make_unique<CCallSoftkey>("Down", 20550, [this] { m_pList->Move(+1); }));
    AddSoftkey(std::make_unique<CCallSoftkey>(Text(367), 0, [this] { m_pMethod->Toggle(); }));
    // Clears the result of an earlier run, since the flag outlives the page.
    g_bMeasurementsComplete = false;
  }
  // The measurements, the method and both mast extensions (set to 0) in one revision.
  void ApplyAll() override {
    CPavingKeys& keys = GetPavingKeys();
    store::CChangeSet changes;
    m_pList->ApplyInto(changes);
    m_pMethod->ApplyInto(changes);
    // Both masts get the 0, even when the mast position lists only one of them.
    keys.PaverLeftMast.MastExtension.SetValue(0.0, &changes);
    keys.PaverRightMast.MastExtension.SetValue(0.0, &changes);
    changes.Commit();
  }
  CMeasurementListEntry& GetList() { return *m_pList; }

 protected:
  void OnAllProceeded() override {
    // Set before the base call, so that the closing pages find the new flag when they are asked
    // whether they belong in the run. The value typed last has been taken over by CanProceed
    // before this.
    g_bMeasurementsComplete = m_pList->AllHaveValues();
    CWizardPage::OnAllProceeded();
  }

 private:
  CMeasurementListEntry* m_pList = nullptr;
  CStaticTextEnumEntry* m_pMethod = nullptr;
};

// The wizard holds two of these with opposite m_bWhenComplete. The flag matches one of them, so
// exactly one closing page is included.
class CClosingPage final : public UI::CWizardPage {
 public:
  CClosingPage(UINT dialog, UINT text, bool whenComplete) : CWizardPage(dialog), m_bWhenComplete(whenComplete) {
    AddEntry(std::make_unique<UI::CSetCaption>(kWizardCaption));
    AddEntry(std::make_unique<UI::CSetControlFont>(kPageTitle, kTitleFont));
    AddEntry(std::make_unique<UI::CSetControlText>(kPageTitle, static_cast<UINT>(20662)));
    if (dialog == kWarningDialog) AddEntry(std::make_unique<::setup::CPictureEntry>(kPictureControl, kWarningBitmap));
    AddEntry(std::make_unique<UI::CSetControlText>(kClosingText, text));
  }
  bool IsIncluded() override { return g_bMeasurementsComplete == m_bWhenComplete; }

 private:
  bool m_bWhenComplete;
};

class CPaverDimensionsBodyPage final : public UI::CStandaloneDialog {
 public:
  CPaverDimensionsBodyPage() : CStandaloneDialog(462) {
    CPavingKeys& keys = GetPavingKeys();
    store::CAppSettings& store = *keys.MachineType.GetStore();
    using CEntry = UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>>;
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(71)));
    AddEntry(std::make_unique<UI::CSetControlText>(454, kMachineBody));
    // Shows the tow arm text until an edit takes the focus and OnCommand changes it.
    AddEntry(std::make_unique<UI::CSetControlText>(kInstruction, static_cast<UINT>(kTowArmInstruction)));
    AddEntry(std::make_unique<UI::CSetControlText>(455, static_cast<UINT>(463)));
    AddEntry(std::make_unique<CEntry>(kTowArmEdit, 457, store, keys.PaverDistanceBetweenOuterEdgesOfTowArms, true, true,
                                      63, &m_towArmFocus));
    AddEntry(std::make_unique<UI::CSetControlText>(458, static_cast<UINT>(89)));
    AddEntry(std::make_unique<CEntry>(kTowPointEdit, 460, store, keys.PaverDistanceFromScreedTipToTowPoint, true, true,
                                      80, &m_towPointFocus));
  }

  // The edits tell the page when they take the focus; the instruction follows the focused edit.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The high word of wParam is the notification and the low word the control's number. The
    // message still goes on to the base class afterwards.
    if (HIWORD(wParam) == EN_SETFOCUS) {
      if (LOWORD(wParam) == kTowArmEdit) m_towArmFocus.FocusGained();
      if (LOWORD(wParam) == kTowPointEdit) m_towPointFocus.FocusGained();
    }
    return CStandaloneDialog::OnCommand(wParam, lParam);
  }

  // Shows its instruction in the page's instruction text when its edit gets the focus.
  class CInstructionTextFocus final : public UI::CFocusCallback {
   public:
    CInstructionTextFocus(CWnd& page, UINT text) : m_page(page), m_nText(text) {}
    void FocusGained() override {
      // A focus change can arrive while the page has no window, and then there is no text to set.
      if (m_page.m_hWnd) m_page.SetDlgItemText(kInstruction, Text(m_nText).c_str());
    }
    // The instruction stays until the other edit takes the focus.
    void FocusLost() override {}

   private:
    CWnd& m_page;
    UINT m_nText;
  };

 private:
  static constexpr int kInstruction = 461, kTowArmEdit = 456, kTowPointEdit = 459;
  static constexpr UINT kTowArmInstruction = 5, kTowPointInstruction = 7;
  // These members exist before the constructor's body runs, which hands their addresses to the two
  // edit entries. They only store the reference to the page here and use it later.
  CInstructionTextFocus m_towArmFocus{*this, kTowArmInstruction};
  CInstructionTextFocus m_towPointFocus{*this, kTowPointInstruction};
};

class CPaverDimensionsIndexPage final : public UI::CStandaloneDialog {
 public:
  CPaverDimensionsIndexPage() : CStandaloneDialog(kListDialog) {
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(20306)));
    auto list = std::make_unique<CComponentList>();
    m_pList = list.get();
    AddEntry(std::move(list));
    AddEntry(std::make_unique<UI::CSetControlText>(kListText, static_cast<UINT>(246)));
  }
  // Runs the chosen component; the index page stays open for the next.
  void OnOK() override {
    // The base OnOK is not called, since it would end the dialog.
    const int chosen = m_pList->Chosen();
    if (chosen == static_cast<int>(kMastMeasurements)) {
      CPaverDimensionsMastWelcomePage first(123);
      // Mast type 3 has its own text on the second page; the other types share one.
      CPaverDimensionsMastWelcomePage second(GetPavingKeys().PaverMastType.GetValue() == 3 ? 124 : 126);
      CPaverDimensionsMastMeasurementsPage measurements;
      CClosingPage warning(kWarningDialog, 270, false);
      CClosingPage finished(kFinishedDialog, 211, true);
      // The pages are linked by address, so all five must live until RunWizard returns. Both
      // closing pages are appended, and IsIncluded picks between them once the measurements are
      // done.
      first.AppendPage(&second).AppendPage(&measurements).AppendPage(&warning).AppendPage(&finished);
      // A wizard that was left early changes neither the width nor announces anything.
      if (first.RunWizard() == UI::CWizardPage::eWizardFinished) ScreedWidthChanged();
    } else if (chosen == static_cast<int>(kMachineBody)) {
      CPaverDimensionsBodyPage body;
      if (body.DoModal() == IDOK) ScreedWidthChanged();
    }
  }

 private:
  class CComponentList final : public UI::CFreeListBoxEntry {
   public:
    CComponentList()
        : CFreeListBoxEntry(kListControl, {kMastMeasurements, kMachineBody}, static_cast<int>(kMastMeasurements), false,
                            true) {}
    int Chosen() const { return GetSelectedData(); }
  };
  CComponentList* m_pList = nullptr;
};

}  // namespace

// Position 1 lists the left mast, 2 the right and 3 both, left first; any other position gives an
// empty list. A mast takes eight rows, a heading and seven measurements, so position 3 gives
// sixteen.
std::vector<CMastMeasurementItem> BuildMastMeasurementItems(int mastPosition) {
  CPavingKeys& keys = GetPavingKeys();
  std::vector<CMastMeasurementItem> items;
  const auto add = [&](UINT heading, const CPavingKeys::CMastKeys& mast, bool left) {
    // A heading gets only a label and relies on eHeading being the default kind of an item.
    CMastMeasurementItem headingRow;
    headingRow.m_nLabel = heading;
    items.push_back(headingRow);
    using K = CMastMeasurementItem;
    // A row holds the key, the kind, the label text and the range message. The lean-in angle is
    // inverted for the left mast only, so the same stored sign is shown as opposite signs on the
    // two sides.
    const std::pair<const store::CKeyID<double>*, std::pair<K::EKind, std::pair<UINT, UINT>>> rows[] = {
        {&mast.HeightOfStartingBlock, {K::eUnsignedDistance, {384, 440}}},
        {&mast.MastHeightFromGroundWithZeroExtension, {K::eUnsignedDistance, {430, 438}}},
        {&mast.MastCentreInToOuterEdgeOfTowArm, {K::eUnsignedDistance, {432, 451}}},
        {&mast.MastCentreInFromSidePlate, {K::eSignedDistance, {360, 452}}},
        {&mast.MastCentreBackToScreedTrailingEdge, {K::eUnsignedDistance, {377, 453}}},
        {&mast.MastLeanInAtMeasureUp, {left ? K::eInvertedAngle : K::eAngle, {433, 443}}},
        {&mast.MastLeanBackAtMeasureUp, {K::eAngle, {439, 445}}},
    };
    for (const auto& [key, what] : rows) {
      CMastMeasurementItem item;
      item.m_nLabel = what.second.first;
      item.m_eKind = what.first;
      item.m_key = *key;
      item.m_nRangeMessage = what.second.second;
      // Both values start equal, which is how an item counts as unchanged.
      item.m_dValue = item.m_dInitial = key->GetValue();
      items.push_back(item);
    }
  };
  if (mastPosition == 1 || mastPosition == 3) add(434, keys.PaverLeftMast, true);
  if (mastPosition == 2 || mastPosition == 3) add(378, keys.PaverRightMast, false);
  return items;
}

// Gives the number without its unit; an item without a value gives an empty text.
std::string FormatMeasurement(const CMastMeasurementItem& item) {
  return item.m_dValue == kNone ? std::string() : Display(item, item.m_dValue);
}

// Trims the text, converts it to metres or radians and checks it against the key's range. On
// refusal it shows a message with the limits, returns false and leaves *value untouched.
bool ReadMeasurement(const CMastMeasurementItem& item, const std::string& text, double* value) {
  // For "  12 " the first character is at 2 and the last at 3, so two characters are taken. A text
  // of spaces alone counts as empty.
  const size_t first = text.find_first_not_of(' ');
  const std::string typed =
      first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
  double read = kNone;
  bool accepted = false;
  if (typed.empty()) {
    // A key without a default may be left without a value; the angles may not.
    accepted = item.m_key.GetDefault() == kNone;
  } else {
    char* end = nullptr;
    const double number = std::strtod(typed.c_str(), &end);
    // The whole text must be one number: "1.5x" stops at the x and is refused. strtod also accepts
    // "inf" and "nan" and returns infinity on overflow, which isfinite refuses.
    if (end != typed.c_str() && *end == 0 && std::isfinite(number)) {
      if (IsAngle(item)) {
        read = number * kPi / 180.0;
        if (item.m_eKind == CMastMeasurementItem::eInvertedAngle) read = -read;
      } else {
        const double factor = DistanceUnits().m_dFactor;
        // The reverse of Display: with feet, 328.084 becomes about 100 m. A missing or zero factor
        // counts as 1, so the number is taken as metres and not divided by zero.
        read = number / (factor == kNone || factor == 0 ? 1.0 : factor);
      }
      // The range is checked in the stored unit, so the rounding of the displayed limits has no
      // influence.
      accepted = item.m_key.IsValueInRange(read);
    }
  }
  if (accepted) {
    *value = read;
    return true;
  }
  const store::CKeyAttributes range = item.m_key.GetAttributes();
  std::string low = Display(item, range.min), high = Display(item, range.max);
  // Changing the sign also reverses the order of the limits. A range of -0.1 to 0.2 rad displays
  // as 5.7 and -11.5, and the swap makes it read -11.5 to 5.7.
  if (item.m_eKind == CMastMeasurementItem::eInvertedAngle) std::swap(low, high);
  ::ShowMessageBox(20300, item.m_nRangeMessage, kPressOkToContinue, low.c_str(), high.c_str());
  return false;
}

// Returns when the index page is closed; what was entered has been handled by the pages it ran.
void RunPaverDimensions(CWnd* /*parent*/) {
  CPaverDimensionsIndexPage index;
  index.DoModal();
}

}  // namespace kavren::setup
