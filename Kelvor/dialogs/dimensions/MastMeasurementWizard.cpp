/*
 * Runs a chain of modal pages that edit one shared record of mast measurements, and saves it only
 * when the chain ends with OK. Each page opens the next from its own OK handling and stays open
 * underneath; result 4 uncovers the previous page, while any other result closes the pages one
 * after another down to the first. The record is loaded before the first page, and a copy taken
 * then tells the Esc handling whether anything changed. The measurements page also sends raise and
 * lower requests for electric masts and follows the device messages that decide whether those keys
 * are shown.
 */
#include "Kelvor/dialogs/dimensions/MastMeasurementWizard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Kelvor/dialogs/dimensions/ElectricMastMoves.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "host/kernel/Tick.h"
#include "settings/RegEntry.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"

namespace dimensions {

namespace {

namespace d = regid::Dimensions;

constexpr const char* kAbandonTitle = " ";
constexpr const char* kAbandonText = "Are you sure you want to abandon all changes?";
constexpr const char* kAbandonWhatToDo = "Press OK to close without saving changes, or press Esc to cancel.";
constexpr const char* kAcceptOrReenter = "Press OK to accept this value or press Esc to re-enter the value.";
constexpr const char* kPressOk = "Press OK to continue.";
constexpr DWORD kConnectionInfoPeriodMs = 1000;
constexpr LONG kRaise = 25;
constexpr LONG kLower = 26;
constexpr DWORD kMastTimeoutMs = 10000;

// Replaces only the first occurrence and returns the text unchanged when the placeholder is
// absent, so a text with %1 and %2 needs one nested call for each.
std::string Replace(std::string text, const std::string& placeholder, const std::string& value) {
  const size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string UnitLabel() {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  return units.m_strLabel;
}

// The left mast's entry with index 0 supplies the limits for both slots and all bolt holes; the
// default case serves the lean back.
const CRegEntryID& LimitEntry(int kind) {
  switch (kind) {
    case eKindHeight: return d::LeftMastTopHeightAboveBolts_n[0];
    case eKindBack: return d::LeftAntennaBackFromCuttingEdgeBolts_n[0];
    case eKindIn: return d::LeftAntennaInFromBladeTip_n[0];
    case eKindLeanIn: return d::LeftUW755LeanInFromBladeTip_n[0];
    default: return d::LeftUW755LeanBack_n[0];
  }
}

const char* RangeText(int kind) {
  switch (kind) {
    case eKindHeight: return "The height above bolts must be between %1 and %2.";
    case eKindBack: return "The back from cutting edge measurement must be between %1 and %2.";
    case eKindIn: return "The in from blade tip measurement must be between %1 and %2.";
    case eKindLeanIn: return "Mast lean in from blade tip must be between %1 and %2.";
    default: return "Mast lean back must be between %1 and %2.";
  }
}

}  // namespace

// ---- the record's wizard ----

INT_PTR CMastMeasurements::RunPage(int page, CWnd* parent) {
  // The page object lives only while its DoModal runs, so whatever must survive going back and
  // forth has to be in the record.
  std::unique_ptr<CMastWizardPage> dialog;
  switch (page) {
    case 0: dialog = std::make_unique<CWelcomeDialog>(*this, parent); break;
    case 1: dialog = std::make_unique<CBoltHolesDialog>(*this, parent); break;
    case 2: dialog = std::make_unique<CMeasurementsDialog>(*this, parent); break;
    case 3: dialog = std::make_unique<CFinishDialog>(*this, parent); break;
    case 4: dialog = std::make_unique<CFinishNoMeasurementsDialog>(*this, parent); break;
    default: dialog = std::make_unique<CFinishIncompleteDialog>(*this, parent); break;
  }
  return dialog->DoModal();
}

INT_PTR CMastMeasurements::RunWizard(CWnd* parent) {
  Load();
  CMastMeasurements reference;
  // Copied after Load and before any page runs, so it holds the values the operator started from.
  reference.Assign(*this);
  m_pReference = &reference;
  const INT_PTR result = RunPage(0, parent);
  // The copy is a local object, so the pointer is cleared before either return can leave it
  // dangling.
  m_pReference = nullptr;
  if (result != IDOK) return result;
  Save();
  // If exactly one bolt hole is defined after saving, it becomes the current one. With only hole 2
  // defined, defined is 1 and 2 is written; with holes 2 and 5, defined is 2 and the stored choice
  // stays.
  if (m_facts.m_bSeveralBoltHoles) {
    int defined = 0;
    int only = 0;
    const CRegistry* registry = GetRegistry();
    for (int n = 1; n <= kBoltHoles; ++n)
      if (registry && registry->IsBoltHoleDefined(n)) {
        ++defined;
        only = n;
      }
    if (defined == 1) WriteByte(ESection::eDimensions, d::CurrentBoltHole, static_cast<BYTE>(only), eLogNever);
  }
  ClearLinkedCalibrationOffsets();
  // Published after all the writes, so a listener that reads the settings in response finds the
  // new values.
  PublishConfigurationChange(50, 0);
  PublishConfigurationChange(1, 0);
  return IDOK;
}

// ---- every page ----

CMastWizardPage::CMastWizardPage(UINT dialogId, int page, CMastMeasurements& record, CWnd* parent)
    : CSubscribingDialog(dialogId, parent), m_nPage(page), m_record(record) {}

// Does nothing when the key array or the key is missing. Callers blank a key by passing an empty
// caption with bitmap 0.
void CMastWizardPage::SetKey(int index, const std::string& caption, UINT bitmap) {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(index)) {
      key->SetBitmapId(bitmap);
      key->SetCaption(caption, 0);
    }
}

void CMastWizardPage::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  GetDialogSheet().SetWindowText("Mast Measurements");
  SetKey(kForwardKey, std::string(), kForwardBitmap);
  // The first page has nothing to go back to, so it gets no Back key; SoftkeyReleased makes the
  // same test on the page number.
  if (m_nPage > 0) SetKey(kBackKey, "Back", kBackBitmap);
}

void CMastWizardPage::End(INT_PTR result) {
  if (m_hWnd) GetDialogSheet().EndDialog(static_cast<int>(result));
}

// Opens the next page on top of this one and waits for it. Result 4 means Back was pressed there,
// so this page stays open and false is returned. Any other result ends this page too, which is how
// an IDOK from the last page travels through every page below it to RunWizard.
bool CMastWizardPage::Chain() {
  const INT_PTR result = m_record.RunPage(m_record.NextPage(m_nPage), this);
  if (result == 4) return false;
  End(result);
  return true;
}

void CMastWizardPage::OnOK() { Chain(); }

void CMastWizardPage::Abandon(bool unchanged) {
  if (unchanged) return End(IDCANCEL);
  const int answer = ShowMessageBoxStrings(kAbandonTitle, kAbandonText, kAbandonWhatToDo);
  // Answer 3 ends the page with 3 instead of IDCANCEL, and Chain hands it down unchanged. An
  // answer that is neither IDOK nor 3 keeps the page open.
  if (answer == IDOK || answer == 3) End(answer == 3 ? 3 : IDCANCEL);
}

void CMastWizardPage::OnCancel() {
  const CMastMeasurements* reference = m_record.GetReference();
  // Without a reference there is nothing to compare with, so the page closes without a question.
  Abandon(!reference || m_record.Equals(*reference));
}

void CMastWizardPage::SoftkeyReleased(int index) {
  if (index == kBackKey && m_nPage > 0) End(4);
  if (index == kForwardKey) OnOK();
}

// ---- welcome ----

void CWelcomeDialog::DoDataExchange(CDataExchange* exchange) {
  CMastWizardPage::DoDataExchange(exchange);
  DDX_Control(exchange, 20555, m_picture);
}

void CWelcomeDialog::OnAfterInit() {
  CMastWizardPage::OnAfterInit();
  m_picture.SetBitmap(20002);
  ::SetDlgItemText(m_hWnd, 20588,
                   "This wizard helps you configure or reconfigure the machine's mast measurements.\n\n1. Level the "
                   "blade\n2. Place the blade in its normal working position\n3. Measure to the center of the cutting "
                   "edge mounting bolts.");
}

// ---- bolt holes ----

void CBoltHolesDialog::OnAfterInit() {
  CMastWizardPage::OnAfterInit();
  // The checks on the window and image list handles let this run again without subclassing or
  // creating twice; the tree items themselves are rebuilt each time.
  if (!m_tree.m_hWnd) m_tree.SubclassDlgItem(kTree, this);
  if (!m_images.m_hImageList && m_images.Create(kCheckStrip, 16, 1, RGB(255, 255, 255)))
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_tree.DeleteAllItems();
  for (int hole = 1; hole <= kBoltHoles; ++hole) {
    // The image strip is used in pairs: 0 and 1 for a hole that is not chosen, 2 and 3 for a
    // chosen one. The second image of a pair is the one the tree draws while the row is selected.
    const int image = m_record.IsSelected(hole) ? 2 : 0;
    HTREEITEM item = m_tree.InsertItem(std::to_string(hole).c_str(), image, image + 1, TVI_ROOT, TVI_LAST);
    // The hole number travels as item data, so SelectHole and ToggleSelected never depend on the
    // row's text or position.
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(hole));
  }
  m_tree.SelectItem(m_tree.GetRootItem());
  SetKey(0, std::string(), kToggleBitmap);
  SetKey(1, std::string(), 0);
  UpdateForwardKey();
  ::SetFocus(m_tree.m_hWnd);
}

bool CBoltHolesDialog::SelectHole(int hole) {
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
    if (static_cast<int>(m_tree.GetItemData(item)) == hole) return m_tree.SelectItem(item) != FALSE;
  return false;
}

void CBoltHolesDialog::ToggleSelected() {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  const int hole = static_cast<int>(m_tree.GetItemData(item));
  // The choice goes into the record at once, so it is kept when the operator leaves with Back.
  m_record.Select(hole, !m_record.IsSelected(hole));
  const int image = m_record.IsSelected(hole) ? 2 : 0;
  m_tree.SetItemImage(item, image, image + 1);
  UpdateForwardKey();
}

// Shows the forward bitmap only while at least one hole is chosen. This changes the key's look;
// OnOK makes its own test.
void CBoltHolesDialog::UpdateForwardKey() {
  bool any = false;
  for (int hole = 1; hole <= kBoltHoles; ++hole) any = any || m_record.IsSelected(hole);
  SetKey(kForwardKey, std::string(), any ? kForwardBitmap : 0);
}

// With no hole chosen, OK does nothing and the page stays. The return after Chain matters: without
// it the next page would be opened again for each further chosen hole.
void CBoltHolesDialog::OnOK() {
  for (int hole = 1; hole <= kBoltHoles; ++hole)
    if (m_record.IsSelected(hole)) {
      Chain();
      return;
    }
}

void CBoltHolesDialog::SoftkeyReleased(int index) {
  if (index == 0) return ToggleSelected();
  CMastWizardPage::SoftkeyReleased(index);
}

// ---- measurements ----

void CHeightPointEdit::Step(int steps) {
  // Steps through kOrder, not through numeric order, using just the points between minimum and
  // maximum. A current value outside that set goes to the first allowed point whatever the step.
  // With four allowed points, one step on from position 3 gives 4, which becomes 0 when wrapping
  // and 3 when not.
  std::vector<int> order;
  for (int point : kOrder)
    if (point >= m_nMinimum && point <= m_nMaximum) order.push_back(point);
  if (order.empty()) return;
  const auto found = std::find(order.begin(), order.end(), m_nValue);
  const int count = static_cast<int>(order.size());
  int at = found == order.end() ? 0 : static_cast<int>(found - order.begin()) + steps;
  if (at >= count) at = m_bWrap ? 0 : count - 1;
  if (at < 0) at = m_bWrap ? count - 1 : 0;
  m_nValue = order[at];
  ShowValue();
}

CMeasurementsDialog::CMeasurementsDialog(CMastMeasurements& record, CWnd* parent)
    : CMastWizardPage(kDialogId, 2, record, parent), m_list(RGB(255, 255, 255)) {
  // The page's template holds a list of that class: without it the page is never made.
  RegisterCustomListWindowClass();
}

CMeasurementsDialog::~CMeasurementsDialog() {
  // The page can go away while a request is still open, so it sends the same update for it as Esc
  // does in OnCancel.
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
}

// Factor from a held value to the shown one. Lean kinds take 1, which relies on both of them
// having the highest kind numbers. A distance scale of 0 or of 1e307 and above also becomes 1, so
// dividing an entry by the result never divides by zero.
double CMeasurementsDialog::Scale(int kind) const {
  if (kind >= eKindLeanIn) return 1.0;
  return m_distance.m_dScale >= 1e307 || m_distance.m_dScale == 0 ? 1.0 : m_distance.m_dScale;
}

void CMeasurementsDialog::OnAfterInit() {
  CMastWizardPage::OnAfterInit();
  // Must come before BuildList, which already formats the held values in the display unit.
  m_distance.UpdateFromDistanceUnits();
  m_message = std::make_unique<CActionMessageWindow>(this);
  m_list.Attach(::GetDlgItem(m_hWnd, kList));
  m_edit.SubclassDlgItem(kValueEdit, this);
  m_pointEdit.SubclassDlgItem(kPointEdit, this);
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const bool qyj = machine && machine->m_bAllowQYJSupport;
  std::map<uint8_t, std::string> labels;
  for (int point = 0; point <= 4; ++point) labels[static_cast<uint8_t>(point)] = GetHeightPointName(point);
  m_pointEdit.SetLabels(labels);
  // Point 0 can be chosen only on a machine with m_bAllowQYJSupport; without a machine the choice
  // starts at 1 as well.
  m_pointEdit.SetMinimum(qyj ? 0 : 1);
  BuildList();
  // Item 0 is the height point, so there is something to step to only when the list holds more
  // than that one item.
  const bool values = m_items.size() > 1;
  SetKey(0, std::string(), values ? kPreviousBitmap : 0);
  SetKey(1, std::string(), values ? kNextBitmap : 0);
  // Starting state only; the connection messages replace these flags later.
  m_bLeftUsable = IsDeviceOk(kLeftMast) && IsDeviceSoftwareAcceptable(kLeftMast);
  m_bRightUsable = IsDeviceOk(kRightMast) && IsDeviceSoftwareAcceptable(kRightMast);
  // Backdated by one period, so a connection message is accepted as soon as the tick count moves
  // on instead of a full second later.
  m_dwLastConnectionInfo = GetTickCount() - kConnectionInfoPeriodMs;
  Select(0);
}

// Builds the item table first and the visible rows from it afterwards. Item 0 selects the height
// point; then each chosen hole gets, for every slot with a mast type from 1 to 4, a heading with
// code 0 followed by its measurements.
void CMeasurementsDialog::BuildList() {
  m_items.clear();
  m_items.push_back({kHeightPointItem, "Measure height to"});
  const bool several = m_record.GetFacts().m_bSeveralBoltHoles;
  const int location = m_record.GetMountingLocation();
  for (int hole = 1; hole <= kBoltHoles; ++hole) {
    if (!m_record.IsSelected(hole)) continue;
    for (int slot = 0; slot < 2; ++slot) {
      const int type = m_record.GetMastType(slot);
      if (type < 1 || type > 4) continue;
      // Location 3 centres both slots, 7 only slot 0 and 6 only slot 1. The result is used only
      // when the machine does not have several bolt holes; otherwise the heading names the hole
      // and the side.
      const bool centre = slot == 0 ? (location == 3 || location == 7) : (location == 3 || location == 6);
      std::string header = several ? Replace(slot == 0 ? "Bolt hole %1, left mast" : "Bolt hole %1, right mast", "%1",
                                             std::to_string(hole))
                                   : (centre      ? "Center mast"
                                      : slot == 0 ? "Left mast"
                                                  : "Right mast");
      if (type == 1) header += " lowered";
      m_items.push_back({0, header});
      const UINT flags = 1 | (slot == 0 ? 2u : 0u);
      std::vector<int> kinds = {eKindBack, eKindHeight, eKindIn};
      // Only type 1, the electric mast, has lean values, so it gets five rows and the other types
      // three.
      if (type == 1) kinds.insert(kinds.end(), {eKindLeanIn, eKindLeanBack});
      for (int kind : kinds) {
        std::string label;
        switch (kind) {
          case eKindHeight: label = "Above cutting edge bolts"; break;
          case eKindBack: label = "Back from cutting edge bolts ( - = fwd)"; break;
          case eKindIn:
            label = slot == 0 && (location == 3 || location == 7) ? "In from left blade tip ( - = out)"
                                                                  : "In from blade tip ( - = out)";
            break;
          case eKindLeanIn:
            label = location == 3 ? "Mast lean towards right blade tip ( - = left)"
                                  : "Mast lean in from blade tip ( - = out)";
            break;
          default: label = "Mast lean back ( - = forward)"; break;
        }
        // Packs the row's identity into one number: the kind from bit 16 up, the hole in bits 8 to
        // 15, bit 1 for slot 0, and bit 0 set in every value code. Kind number 2, hole 3 and slot
        // 0 give 0x20303. A hole number above 255 would run into the kind.
        m_items.push_back({static_cast<UINT>(kind) * 0x10000u + static_cast<UINT>(hole) * 0x100u + flags, label});
      }
    }
  }
  // One row is added per item in the same order, so an index into m_items is also the list's
  // index. Select and CommitCurrentItem depend on that.
  for (const SItem& item : m_items) {
    const int kind =
        item.m_nCode == 0 ? CCustomListMastPositionsItem::kHeading : CCustomListMastPositionsItem::kValueAt60;
    m_list.AddItem(
        std::make_unique<CCustomListMastPositionsItem>(kind, item.m_strLabel, ValueText(item.m_nCode), item.m_nCode));
  }
  m_list.UpdateScrollBar();
}

// A heading and a measurement without a value both give empty text. Leans are shown in degrees
// with two decimals, distances converted to the display unit with its label.
std::string CMeasurementsDialog::ValueText(UINT code) const {
  if (code == 0) return std::string();
  if (code == kHeightPointItem) return GetHeightPointName(m_record.GetHeightPoint());
  const int kind = KindOf(code);
  const double value = m_record.Get(kind, SlotOf(code), HoleOf(code));
  if (value == kNoValue) return std::string();
  if (kind >= eKindLeanIn) return Fixed(value, 2) + "°";
  return m_distance.Format(value * Scale(kind)) + " " + UnitLabel();
}

std::string CMeasurementsDialog::GetItemValueText(int index) const {
  return index >= 0 && index < static_cast<int>(m_items.size()) ? ValueText(m_items[index].m_nCode) : std::string();
}

void CMeasurementsDialog::SetEditText(const std::string& text) {
  // While the height point is selected the value editor is hidden, so the text is ignored.
  if (m_nSelected >= 0 && m_items[m_nSelected].m_nCode == kHeightPointItem) return;
  m_edit.SetWindowText(text.c_str());
  // Marks the text as changed, as typing would; ValidateAndStore asks its questions only about
  // changed text.
  m_edit.SendMessage(EM_SETMODIFY, TRUE, 0);
}

void CMeasurementsDialog::Select(int index) {
  // The first selectable item at or after index.
  while (index < static_cast<int>(m_items.size()) && m_items[index].m_nCode == 0) ++index;
  // Returns before the old row is touched, so the selection stays where it was when only headings
  // or nothing follow.
  if (index >= static_cast<int>(m_items.size())) return;
  if (m_nSelected >= 0 && m_nSelected < m_list.GetItemCount()) {
    m_list.GetItem(m_nSelected)->SetSelected(false);
    m_list.InvalidateItem(m_nSelected);
  }
  m_nSelected = index;
  m_list.GetItem(index)->SetSelected(true);
  m_list.InvalidateItem(index);
  m_list.EnsureVisible(index);
  const UINT code = m_items[index].m_nCode;
  const bool point = code == kHeightPointItem;
  // The point editor and the value editor are shown in turn, never both, because an item is either
  // the height point or a measurement.
  for (int id : {kPointLabel, kPointEdit}) ::ShowWindow(::GetDlgItem(m_hWnd, id), point ? SW_SHOW : SW_HIDE);
  for (int id : {kValueLabel, kValueEdit, kUnit}) ::ShowWindow(::GetDlgItem(m_hWnd, id), point ? SW_HIDE : SW_SHOW);
  if (point) {
    ::SetDlgItemText(m_hWnd, kPointLabel, "Measure height to:");
    m_pointEdit.SetValue(m_record.GetHeightPoint());
    m_pointEdit.ShowValue();
    m_pointEdit.SetFocus();
  } else {
    const int kind = KindOf(code);
    ::SetDlgItemText(m_hWnd, kValueLabel, (m_items[index].m_strLabel + ":").c_str());
    const double value = m_record.Get(kind, SlotOf(code), HoleOf(code));
    const std::string text = value == kNoValue     ? std::string()
                             : kind >= eKindLeanIn ? Fixed(value, 2)
                                                   : m_distance.Format(value * Scale(kind));
    m_edit.SetWindowText(text.c_str());
    // Loading a value is not an edit. With the flag cleared, stepping past an unusual value that
    // was already held raises no question.
    m_edit.SendMessage(EM_SETMODIFY, FALSE, 0);
    ::SetDlgItemText(m_hWnd, kUnit, kind >= eKindLeanIn ? "°" : UnitLabel().c_str());
    m_edit.SetFocus();
    // Puts the caret behind the last character without selecting the text.
    m_edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(text.size()), static_cast<LPARAM>(text.size()));
  }
  UpdateMastSoftkeys();
}

// Returns false only when the operator is asked and does not press OK. The limits depend on where
// the mast is mounted; a location not named here is accepted without a question.
bool CMeasurementsDialog::CheckInFromBladeTip(double value, double width) {
  const int location = m_record.GetMountingLocation();
  const auto ask = [&](const char* text, double low, double high) {
    const std::string message = Replace(Replace(text, "%1", m_distance.Format(low * Scale(eKindIn))), "%2",
                                        m_distance.Format(high * Scale(eKindIn)));
    return ShowMessageBoxStrings("Warning", message, kAcceptOrReenter) == IDOK;
  };
  if (location == 1 || location == 2 || location == 5 || location == 6 || location == 7) {
    // The limits themselves count as unusual: with a width of 3.5, both 1.75 and -1.75 are
    // questioned and 1.74 is not.
    if (value >= width / 2 || value <= -width / 2)
      return ask("The in from blade tip measurement is usually less than half the blade width (between %1 and %2).",
                 -width / 2, width / 2);
    return true;
  }
  // The question comes up only for a value not strictly between 0 and the width. The range it
  // names is half the width plus or minus 0.3, kept within the blade: a width of 3.5 names 1.45 to
  // 2.05, and 0.4 names 0 to 0.4.
  if (location == 3 && (value >= width || value <= 0))
    return ask("The in from blade tip measurement is usually approximately half the blade width (between %1 and %2).",
               std::max(width / 2 - 0.3, 0.0), std::min(width / 2 + 0.3, width));
  return true;
}

// Takes the editor's text into the record if it is a number within the hard limits, and returns
// whether it did. With quiet set, no box comes up, but the limits still hold: a bad value is
// dropped and false returned.
bool CMeasurementsDialog::ValidateAndStore(int kind, int hole, int slot, bool quiet) {
  char text[64] = {};
  ::GetWindowText(m_edit.m_hWnd, text, sizeof text);
  char* end = nullptr;
  const double entered = std::strtod(text, &end);
  // The number must use up the whole text, so an empty editor, "3.5m", "inf" and "nan" all become
  // kNoValue and end in the range error below.
  const bool number = text[0] != '\0' && end && *end == '\0' && std::isfinite(entered);
  const double v = number ? entered / Scale(kind) : kNoValue;
  // Heights are entered to the chosen height point, but the limits apply to the height without its
  // offset. With an offset of 0.1, an entry of 2.1 is checked as 2.0, and the limits named in the
  // boxes are moved up by 0.1.
  const double s = kind == eKindHeight ? 0 - m_record.GetHeightPointOffset() : 0;
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  CRegEntry<double>* entry = key ? key->GetDoubleEntry(LimitEntry(kind)) : nullptr;
  const bool limited = entry && entry->HasLimits();
  // Without limits in the settings entry, the bounds are so wide that practically every finite
  // number passes.
  const double minimum = limited ? entry->GetMin() : -1e300;
  const double maximum = limited ? entry->GetMax() : 1e300;
  const double stored = AddOrNoValue(v, s);
  if (stored != kNoValue && stored >= minimum && stored <= maximum) {
    const bool modified = m_edit.SendMessage(EM_GETMODIFY, 0, 0) != 0;
    if (modified && !quiet) {
      bool accepted = true;
      // This kind is judged by the blade width instead of the entry's warning range; a width of 0
      // or kNoValue gives nothing to compare with, so no question is asked.
      if (kind == eKindIn) {
        const double width = GetMachineDimension(d::BladeWidth);
        if (width != 0 && width != kNoValue) accepted = CheckInFromBladeTip(v, width);
      } else if (limited && entry->IsOutsideWarningRange(stored)) {
        const int decimals = kind >= eKindLeanIn ? 2 : 3;
        const std::string message = Replace(
            Replace(Replace("You have entered a value of %1 for this item but it usually lies between the range "
                            "%2 and %3.",
                            "%1", Fixed(v * Scale(kind), decimals)),
                    "%2", Fixed((entry->GetWarnLow() - s) * Scale(kind), decimals)),
            "%3", Fixed((entry->GetWarnHigh() - s) * Scale(kind), decimals));
        accepted = ShowMessageBoxStrings("Warning", message, kAcceptOrReenter) == IDOK;
      }
      if (!accepted) {
        // The record still has its old value here, and the focus returns to the editor for another
        // try.
        m_edit.SetFocus();
        return false;
      }
    }
    // The record gets v, measured to the chosen point; the shifted value served only the limit
    // check.
    m_record.Set(kind, slot, hole, v);
    return true;
  }
  if (!quiet) {
    const int decimals = kind >= eKindLeanIn ? 2 : 3;
    const double factor = std::pow(10.0, decimals);
    // The limits are rounded inwards, so that a limit read from the box can itself be typed in.
    // With three decimals, a minimum of 0.1234 is shown as 0.124 and a maximum of 20.1239 as
    // 20.123.
    const double low = std::ceil((minimum - s) * Scale(kind) * factor) / factor;
    const double high = std::floor((maximum - s) * Scale(kind) * factor) / factor;
    ShowMessageBoxStrings("Parameter Value Error",
                          Replace(Replace(RangeText(kind), "%1", Fixed(low, decimals)), "%2", Fixed(high, decimals)),
                          kPressOk);
    m_edit.SetFocus();
  }
  return false;
}

// Must run before the selection moves or the page goes forward, since the editor holds the only
// copy of what was typed. False means the value was refused and the caller has to stay on the
// item; no selection or a heading counts as success.
bool CMeasurementsDialog::CommitCurrentItem(bool quiet) {
  if (m_nSelected < 0) return true;
  const UINT code = m_items[m_nSelected].m_nCode;
  if (code == 0) return true;
  if (code == kHeightPointItem) {
    m_record.SetHeightPoint(m_pointEdit.GetValue());
  } else if (!ValidateAndStore(KindOf(code), HoleOf(code), SlotOf(code), quiet)) {
    return false;
  }
  if (auto* item = dynamic_cast<CCustomListMastPositionsItem*>(m_list.GetItem(m_nSelected))) {
    // Read back from the record, so the row shows the value in its standard format and not as
    // typed.
    item->SetValueText(ValueText(code));
    m_list.InvalidateItem(m_nSelected);
  }
  // The height point moves every shown height.
  if (code == kHeightPointItem)
    for (int index = 0; index < m_list.GetItemCount(); ++index)
      if (auto* item = dynamic_cast<CCustomListMastPositionsItem*>(m_list.GetItem(index))) {
        item->SetValueText(ValueText(m_items[index].m_nCode));
        m_list.InvalidateItem(index);
      }
  return true;
}

void CMeasurementsDialog::SelectKind(int kind) {
  const int count = static_cast<int>(m_items.size());
  for (int step = 0; step < count; ++step) {
    // The search begins at the current item and wraps round, so a current item of the wanted kind
    // stays selected. From item 5 of 7 it visits 5, 6, 0, 1 and so on. An empty list never reaches
    // the remainder.
    const int index = (std::max(m_nSelected, 0) + step) % count;
    if (m_items[index].m_nCode != 0 && m_items[index].m_nCode != kHeightPointItem &&
        KindOf(m_items[index].m_nCode) == kind)
      return Select(index);
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Failed to find an entry of type %d in the list box",
                     kind);
}

void CMeasurementsDialog::UpdateMastSoftkeys() {
  // Evaluated again whenever a usable flag or a sensor state may have changed, so the keys appear
  // and vanish while the page is open.
  const bool movable = sensors::CanMoveElectricMasts(m_bLeftUsable, m_bRightUsable, m_nLeftState, m_nRightState);
  SetKey(2, movable ? "Raise\nMast(s)" : std::string(), 0);
  SetKey(3, movable ? "Lower\nMast(s)" : std::string(), 0);
}

void CMeasurementsDialog::Move(bool raise) {
  // Only one request can be open; a second press is ignored until the answers to the first have
  // arrived.
  if (m_pRequest) return;
  // Two electric masts give two answers, and the waiting message stays until both are in.
  m_nOutstanding = m_record.GetMastType(0) == 1 && m_record.GetMastType(1) == 1 ? 2 : 1;
  m_pRequest = std::make_shared<const CRequest>(raise ? kRaise : kLower, 0, kMastTimeoutMs);
  m_message->Show(raise ? "Raising mast(s) ..." : "Lowering mast(s) ...", "Press Esc to stop the mast(s).");
  // Published last, so that even an immediate answer finds m_pRequest set and the message window
  // up.
  PublishSharedRequest(m_pRequest);
}

BOOL CMeasurementsDialog::PreTranslateMessage(MSG* message) {
  // The list's Up and Down move between the items through the commit.
  if (message->message == WM_KEYDOWN && (message->wParam == VK_UP || message->wParam == VK_DOWN) &&
      message->hwnd == m_edit.m_hWnd) {
    // Same path as the softkeys, so a refused value also holds the arrow keys on its item.
    // Returning TRUE keeps the key from the editor, where it would move the caret.
    SoftkeyReleased(message->wParam == VK_UP ? 0 : 1);
    return TRUE;
  }
  return CMastWizardPage::PreTranslateMessage(message);
}

void CMeasurementsDialog::SoftkeyReleased(int index) {
  // While the mast message is up, all keys of this page are dead; Esc, handled in OnCancel, is the
  // way to stop.
  if (m_message && m_message->IsShown()) return;
  switch (index) {
    case 0:
    case 1: {
      if (!CommitCurrentItem(false)) return;
      int next = m_nSelected;
      // Headings have code 0 and are stepped over in either direction.
      do {
        next += index == 0 ? -1 : 1;
      } while (next >= 0 && next < static_cast<int>(m_items.size()) && m_items[next].m_nCode == 0);
      // Going up from the first item keeps it selected and only scrolls the list back to its top.
      // Going down from the last one changes nothing.
      if (next < 0) {
        m_list.SetFirstVisible(0);
        return;
      }
      if (next < static_cast<int>(m_items.size())) Select(next);
      return;
    }
    case 2:
    case 3:
      if (sensors::CanMoveElectricMasts(m_bLeftUsable, m_bRightUsable, m_nLeftState, m_nRightState)) Move(index == 2);
      return;
    // Back never holds the operator: a valid value is kept, an invalid one is dropped without a
    // box, and the page ends either way.
    case kBackKey: CommitCurrentItem(true); return End(4);
    case kForwardKey: return OnOK();
    default: return;
  }
}

void CMeasurementsDialog::OnOK() {
  if (m_message && m_message->IsShown()) return;
  // The comparisons below read the record, so the value in the editor has to be stored first.
  if (!CommitCurrentItem(false)) return;
  const int sensor = GetMastSensorType();
  if (sensor == 5 && HasUW755Mast()) {
    const double first = m_record.Get(eKindHeight, 0, 1);
    const double second = m_record.Get(eKindHeight, 1, 1);
    // Only bolt hole 1 is compared, and only when both heights are held. Heights of 2.0 and 2.5
    // pass, 2.0 and 2.6 are questioned; a refusal jumps to a height item.
    if (first != kNoValue && second != kNoValue && std::fabs(first - second) > 0.5) {
      const std::string text = Replace("The height measurements are usually within %1 of each other.", "%1",
                                       m_distance.Format(0.5 * Scale(eKindHeight)) + " " + UnitLabel());
      if (ShowMessageBoxStrings("Warning", text, kAcceptOrReenter) != IDOK) return SelectKind(eKindHeight);
    }
  }
  const double width = GetMachineDimension(d::BladeWidth);
  // A width of practically zero is treated like none, as every pair of values would exceed it.
  if ((sensor == 5 || sensor == 1) && width != kNoValue && width > 1e-9) {
    for (int hole = 1; hole <= kBoltHoles; ++hole) {
      if (!m_record.IsSelected(hole)) continue;
      const double sum = AddOrNoValue(m_record.Get(eKindIn, 0, hole), m_record.Get(eKindIn, 1, hole));
      // A sum equal to the width is questioned too, and the 1e-9 keeps rounding from hiding such a
      // case. With a width of 3.5, 1.7 and 1.8 ask while 1.7 and 1.7 do not. A hole without a sum
      // is skipped.
      if (sum == kNoValue || width - 1e-9 > sum) continue;
      const std::string text = Replace(
          "The sum of the left and right in from blade tip measurements is usually less than the blade width "
          "(%1).",
          "%1", m_distance.Format(width * Scale(eKindIn)) + " " + UnitLabel());
      if (ShowMessageBoxStrings("Warning", text, kAcceptOrReenter) != IDOK) return SelectKind(eKindIn);
      // One accepted question covers the remaining holes, so the operator is not asked hole by
      // hole.
      break;
    }
  }
  Chain();
}

void CMeasurementsDialog::OnCancel() {
  // While the mast message is up, Esc goes to the request and the page stays open. m_pRequest is
  // kept until its answers arrive, so Move starts nothing new before then.
  if (m_message && m_message->IsShown()) {
    if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
    m_message->Hide(1000);
    return;
  }
  // The value in the editor counts as a change too.
  bool unchanged = true;
  if (m_nSelected >= 0) {
    const UINT code = m_items[m_nSelected].m_nCode;
    if (code == kHeightPointItem) {
      unchanged = m_pointEdit.GetValue() == m_record.GetHeightPoint();
    } else if (code != 0) {
      char text[64] = {};
      ::GetWindowText(m_edit.m_hWnd, text, sizeof text);
      const int kind = KindOf(code);
      const double held = m_record.Get(kind, SlotOf(code), HoleOf(code));
      char* end = nullptr;
      const double value = std::strtod(text, &end);
      const bool empty = text[0] == '\0';
      // An empty editor is unchanged only if no value is held; other text must be a complete
      // number within 1e-9 of the held value.
      unchanged = empty ? held == kNoValue
                        : held != kNoValue && end && *end == '\0' && std::fabs(value / Scale(kind) - held) <= 1e-9;
      if (!unchanged && !empty && held != kNoValue) {
        // A value shown rounded is no change.
        const std::string shown = kind >= eKindLeanIn ? Fixed(held, 2) : m_distance.Format(held * Scale(kind));
        // A held lean of 1.234 is shown as "1.23" and would fail the numeric comparison by 0.004,
        // so the untouched text is compared with what Select put there.
        unchanged = shown == text;
      }
    }
  }
  const CMastMeasurements* reference = m_record.GetReference();
  Abandon(unchanged && (!reference || m_record.Equals(*reference)));
}

void CMeasurementsDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Answers to other requests, or any that come when none is open, are ignored.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  if (m_nOutstanding > 0) --m_nOutstanding;
  if (m_nOutstanding == 0) {
    m_message->Hide(1000);
    m_pRequest.reset();
  }
  if (!m_bFailureShown && (response->m_lStatus == eResponseFailed || response->m_lStatus == eResponseNoAnswerInTime)) {
    // The box can let further messages in while it is open. With the flag set, a failure of the
    // second mast in that time does not open another box.
    m_bFailureShown = true;
    ShowMessageBoxStrings("Electric mast failure", "Please check that the electric mast is operating properly.",
                          kPressOk);
    m_bFailureShown = false;
  }
}

void CMeasurementsDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (!info) return;
  const DWORD now = GetTickCount();
  // Messages within 1000 ms of the last one taken are dropped. The unsigned difference stays right
  // when the tick count wraps round.
  if (now - m_dwLastConnectionInfo <= kConnectionInfoPeriodMs) return;
  m_dwLastConnectionInfo = now;
  const bool connected = info->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
  if (info->m_nSystemDevice == kLeftMast) m_bLeftUsable = connected;
  if (info->m_nSystemDevice == kRightMast) m_bRightUsable = connected;
  UpdateMastSoftkeys();
}

void CMeasurementsDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics) return;
  bool changed = false;
  // A mast missing from the diagnostics keeps its last state, and the keys are redrawn only when a
  // state really changed.
  if (auto left = diagnostics->Get(kLeftMast); left && left->GetStatus() != m_nLeftState) {
    m_nLeftState = left->GetStatus();
    changed = true;
  }
  if (auto right = diagnostics->Get(kRightMast); right && right->GetStatus() != m_nRightState) {
    m_nRightState = right->GetStatus();
    changed = true;
  }
  if (changed) UpdateMastSoftkeys();
}

// ---- finish ----

void CFinishDialog::OnAfterInit() {
  CMastWizardPage::OnAfterInit();
  // Has to follow the base call, which gives this key the forward bitmap.
  SetKey(kForwardKey, "Finish", 0);
  // The picture is set up only when the dialog has the control.
  if (GetDlgItem(20555) && m_picture.SubclassDlgItem(20555, this)) m_picture.SetBitmap(20502);
}

}  // namespace dimensions
