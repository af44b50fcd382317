/*
 * Lets the operator edit four percentages that bound the colour bands and keeps them falling from
 * the first to the last. The edits are filled from the settings when the dialog opens, and later
 * checks compare the edits with the settings again, so no copy of the starting values is held. OK
 * validates all four before it writes the first one and then announces the change. The default key
 * alters just the edits, so the settings stay as they are until OK.
 */
#include "Kelvor/dialogs/preferences/CompactionColoursDialog.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/SmartDialog.h"
#include "settings/RegKey.h"

namespace preferences {

namespace {

namespace C = regid::Coverage;

constexpr UINT kCaption = 3249;     // "Adjust KZQ Color Scales"
constexpr UINT kTextId = 3247;      // "Enter the percentages of the target KZQ value ..."
constexpr UINT kErrorTitle = 3251;  // "KZQ Scale Error"
constexpr UINT kErrorText = 3252;   // "KZQ color scales are invalid.  Check that values are ..."

// Top boundary first; the same index selects the entry, its default and its edit, so the orders
// must stay in step.
const CRegEntryID* const kEntries[4] = {&C::KZQScale1, &C::KZQScale2, &C::KZQScale3, &C::KZQScale4};
constexpr int kDefaults[4] = {130, 80, 60, 20};

// Null when the section, the entry or the expected WORD type is missing; OnOK then uses the full
// WORD range.
CRegEntry<WORD>* Entry(int index) {
  CKelvorRegKey* key = GetSectionKey(ESection::eCoverage);
  return key ? dynamic_cast<CRegEntry<WORD>*>(key->FindEntry(*kEntries[index])) : nullptr;
}
int Stored(int index) { return ReadUShort(ESection::eCoverage, *kEntries[index]); }
std::string BrandText(UINT id, const char* fallback) {
  const std::string text = LoadResourceStringOrEmpty(GetBrandStringId(id));
  return text.empty() ? fallback : text;
}
// The edit's number truncated towards zero; LONG_MIN when it is not a number.
long EditValue(const CQM_Edit* edit) {
  char text[32] = {};
  if (!edit) return LONG_MIN;
  ::GetWindowText(edit->m_hWnd, text, sizeof text);
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The whole text must be a number: "80%" stops at the percent sign and is refused, as are an
  // empty edit and infinity, while "79.9" gives 79.
  if (text[0] == '\0' || (end && *end != '\0') || !std::isfinite(value)) return LONG_MIN;
  return static_cast<long>(std::trunc(value));
}
// Selecting from 32 to 32, past the end of the text, leaves the caret at the end with nothing
// selected.
void SetEdit(CQM_Edit* edit, int value) {
  if (!edit) return;
  edit->SetWindowText(std::to_string(value).c_str());
  ::SendMessage(edit->m_hWnd, EM_SETSEL, 32, 32);
}
void FocusAtEnd(CQM_Edit* edit) {
  if (!edit) return;
  edit->SetFocus();
  ::SendMessage(edit->m_hWnd, EM_SETSEL, 32, 32);
}

}  // namespace

CKZQColorDialog::CKZQColorDialog() : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, nullptr) {}

CKZQColorDialog::~CKZQColorDialog() = default;

void CKZQColorDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kLegend, m_legend);
  DDX_Control(exchange, kPanel, m_panel);
}

void CKZQColorDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  SetWindowText(BrandText(kCaption, "Adjust KZQ Color Scales").c_str());
  ::SetDlgItemText(m_hWnd, kText,
                   BrandText(kTextId,
                             "Enter the percentages of the target KZQ value that each color boundary "
                             "represents.")
                       .c_str());
  m_legend.SetWindowText("");
  // The edits have to exist before the loop below can limit and fill them.
  m_panel.CreateEdits();
  for (int i = 0; i < 4; ++i) {
    if (CQM_Edit* edit = GetEdit(i)) edit->LimitText(8);
    SetEdit(GetEdit(i), Stored(i));
  }
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kDefaultKey)) button->SetCaption("Default", 0);
  FocusAtEnd(GetEdit(0));
}

void CKZQColorDialog::SoftkeyReleased(int index) {
  if (index != kDefaultKey) return;
  for (int i = 0; i < 4; ++i) SetEdit(GetEdit(i), kDefaults[i]);
  FocusAtEnd(GetEdit(0));
}

// Text that is not a number reads as LONG_MIN, which no stored value equals, so it counts as a
// change. With 80 stored, "80.4" reads as 80 and does not.
bool CKZQColorDialog::AnyDiffers() const {
  for (int i = 0; i < 4; ++i)
    if (EditValue(GetEdit(i)) != Stored(i)) return true;
  return false;
}

void CKZQColorDialog::OnOK() {
  long values[4] = {};
  long after = 0;
  // Works up from the last edit, so after holds the boundary just below. For 130, 80, 60, 20 the
  // checks are 20 > 0, 60 > 20, 80 > 60 and 130 > 80; equal neighbours fail, and so does 0 in the
  // last edit.
  for (int i = 3; i >= 0; --i) {
    const long value = EditValue(GetEdit(i));
    CRegEntry<WORD>* entry = Entry(i);
    const long low = entry && entry->HasLimits() ? entry->GetMin() : 0;
    const long high = entry && entry->HasLimits() ? entry->GetMax() : 0xFFFF;
    // Narrowed to the entry's width only once it is known to fit.
    if (value == LONG_MIN || value <= after || value < low || value > high) {
      std::string text = BrandText(kErrorText,
                                   "KZQ color scales are invalid.  Check that values are sequential, and between %1 "
                                   "and %2.");
      const auto put = [&text](const char* mark, long number) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
      };
      put("%1", low);
      put("%2", high);
      ShowMessageBoxStrings(BrandText(kErrorTitle, "KZQ Scale Error"), text, "Press OK to continue.");
      // Leads the operator to the refused edit. Nothing has been written yet, as the writes follow
      // the loop.
      if (CQM_Edit* edit = GetEdit(i)) edit->SetFocus();
      return;
    }
    values[i] = value;
    after = value;
  }
  // Has to be asked before the writes, which make settings and edits equal. When nothing differs,
  // neither a write nor an announcement is made.
  if (AnyDiffers()) {
    for (int i = 0; i < 4; ++i)
      WriteUShort(ESection::eCoverage, *kEntries[i], static_cast<WORD>(values[i]), eLogIfChanged);
    PublishConfigurationChange(kColourScalesChanged, 0);
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CKZQColorDialog::OnCancel() {
  if (AnyDiffers() &&
      ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace preferences
