/*
 * Holds the bucket list and the selected index behind the selection dialog, and turns the
 * operator's choices into changes of the stored buckets and the current bucket name. Filling the
 * list rebuilds both from the store, so the actions that change buckets finish by refilling it.
 * The wizard and the confirmation question are passed in as callables, which lets the logic run
 * without windows. Accepting a bucket or deleting the current one also announces a configuration
 * change.
 */
#include "Kelvor/wizard/BucketSelection.h"

#include <algorithm>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "SharedLib/text/Utf8Conversion.h"

namespace {

constexpr int kBucketFeature = 42;

std::string ToUtf8(const std::u16string& text) { return WideToUtf8String(text.data(), text.size()); }

// Folds only A to Z; any other character compares by its code unit.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// The list box's order: letter case ignored.
bool SortsBefore(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return Lower(x) < Lower(y); });
}

}  // namespace

// finalName is written only on kResultOk, so callers must check the result before using it.
int RunBucketWizard(const std::u16string& name, std::u16string* finalName) {
  CNewBucketWizard wizard(name);
  const int result = wizard.Run();
  if (result == CNewBucketWizard::kResultOk) *finalName = wizard.m_values.name;
  return result;
}

CBucketSelection::CBucketSelection(WizardRunner wizard, Confirm confirm)
    : m_wizard(std::move(wizard)), m_confirm(std::move(confirm)) {}

void CBucketSelection::Announce(int change, unsigned int parameter) { PublishConfigurationChange(change, parameter); }

int CBucketSelection::Open() {
  FillBucketList(Utf8ToWideString(GetCurrentBucketName().c_str()));
  if (!m_items.empty()) return 0;
  std::u16string created;
  return m_wizard(u"", &created) == 3 ? 0 : CNewBucketWizard::kResultOk;
}

// Selects the name matching `select` regardless of letter case, else the first row, or -1 when
// nothing is stored. With ARCH, MUD and TRENCH stored, "mud" gives 1 and an unknown name gives 0.
void CBucketSelection::FillBucketList(const std::u16string& select) {
  m_items.clear();
  for (const std::string& name : ListStoredBucketNames()) m_items.push_back(Utf8ToWideString(name.c_str()));
  std::stable_sort(m_items.begin(), m_items.end(), SortsBefore);
  m_nSelected = m_items.empty() ? -1 : 0;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (EqualIgnoringCase(m_items[i], select)) {
      m_nSelected = static_cast<int>(i);
      break;
    }
  }
}

std::u16string CBucketSelection::GetSelectedName() const {
  return m_nSelected >= 0 && m_nSelected < static_cast<int>(m_items.size()) ? m_items[m_nSelected] : std::u16string();
}

void CBucketSelection::Modify() {
  if (m_nSelected < 0) return;
  std::u16string finalName;
  // The wizard may have renamed the bucket, so the final name is reselected, not the old one.
  if (m_wizard(GetSelectedName(), &finalName) == CNewBucketWizard::kResultOk) FillBucketList(finalName);
}

void CBucketSelection::CreateNew() {
  std::u16string finalName;
  if (m_wizard(u"", &finalName) == CNewBucketWizard::kResultOk) FillBucketList(finalName);
}

// Returns true only when a confirmed deletion leaves the list empty.
bool CBucketSelection::Delete() {
  if (m_nSelected < 0) return false;
  const std::u16string name = GetSelectedName();
  const std::string utf8 = ToUtf8(name);
  const bool current = utf8 == GetCurrentBucketName();
  const std::string question = current ? "Are you sure you want to delete the active bucket " + utf8 + "?"
                                       : "Are you sure you want to delete bucket " + utf8 + "?";
  if (!m_confirm(" ", question, "Press OK to delete, or Esc to cancel.")) return false;
  {
    // Clearing the current name and deleting the keys share one change set, whose scope ends
    // before the announcement and the refill.
    store::CChangeSet changes;
    if (current) SetCurrentBucketName("", &changes);
    CExcavatorBucket(std::string(CExcavatorBucket::kBucketsPath) + "." + utf8, utf8).DeleteKeys(&changes);
  }
  if (current) {
    Announce(CNewBucketWizard::kBucketChanged, static_cast<unsigned int>(GetMachineFeatureState(kBucketFeature)));
    FillBucketList(u"");
  } else {
    FillBucketList(Utf8ToWideString(GetCurrentBucketName().c_str()));
  }
  return m_items.empty();
}

void CBucketSelection::Accept() {
  const std::u16string name = GetSelectedName();
  if (name.empty()) return;
  SetCurrentBucketName(ToUtf8(name), nullptr);
  Announce(CNewBucketWizard::kBucketChanged, static_cast<unsigned int>(GetMachineFeatureState(kBucketFeature)));
}

// Asks only when the selected row differs from the current bucket; an empty list with no current
// name compares equal and closes without a question.
bool CBucketSelection::MayCancel() {
  if (ToUtf8(GetSelectedName()) == GetCurrentBucketName()) return true;
  return m_confirm(" ", "Are you sure you want to abandon all changes?",
                   "Press OK to close without saving changes, or press Esc to cancel.");
}
