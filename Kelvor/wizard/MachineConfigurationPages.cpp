/*
 * Defines the wizard's pages and the chain that puts them in order. All pages work on the wizard's
 * one record: asking whether a page applies may already write forced values into it, showing the
 * page builds its state from it, and storing writes the choice back. Most pages are rule tables
 * run by two generic classes, one for lists and one for mounting pictures; name, model, fixed
 * sensors, range limit and finish have classes of their own. Later rules read what earlier pages
 * stored, such as the machine type, the mast location and the controlled valves, so the order of
 * the chain is part of the logic.
 */
#include "Kelvor/wizard/MachineConfigurationPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kelvor/machine/MachineConfiguration.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/wizard/MachineConfigurationWizard.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/dialog/DialogManager.h"
#include "settings/schema/MachineCodes.h"

namespace {

// The text goes through "%s", so a percent sign in it is not taken for a format.
void LogFatal(const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "%s", text); }

// False for an empty set, which FillNumbers relies on when nothing is to be skipped.
bool In(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

// Strips blanks only, not tabs. "  AB 1 " gives "AB 1": the first kept position is 2, the last 5,
// the length 4. A text of blanks alone gives "", which the callers take as no input.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string YesNo(bool yes) { return yes ? "Yes" : "No"; }

// A name of the full 20 characters need not have a closing zero, so the scan stops at 20 before it
// looks at the next element.
std::string NameOf(const CMachineConfiguration& r) {
  size_t length = 0;
  while (length < 20 && r.m_szMachineName[length] != 0) ++length;
  return WideToUtf8String(r.m_szMachineName, length);
}

// ---- Pages of a simple table form: a question, its choices and one record value ------------

// A list page whose rules are given as functions of the page (all on the same record).
class CMC_ListPage : public CMC_EnumBaseDialog {
 public:
  // The functions get the page and reach the record, the wizard and its facts through R(), W() and
  // F(). Title, fill, current and store are called without a test and must be set; the last three
  // may be null. The tables below fill this by position, so the order of the fields must not
  // change.
  struct SRules {
    const char* m_pszClass;
    std::function<std::string(CMC_ListPage&)> m_title;
    std::function<void(CMC_ListPage&)> m_fill;
    std::function<int(CMC_ListPage&)> m_current;
    // Gets the value of the chosen entry, not its position in the list.
    std::function<void(CMC_ListPage&, int)> m_store;
    // May write to the record as well: many rules set a forced value before they return false, so
    // that later pages and the summary see a consistent machine.
    std::function<bool(CMC_ListPage&)> m_applicable;  // null: always
    std::function<bool(CMC_ListPage&)> m_inSummary;   // null: IsApplicable
    // null: heading and the text of the current value.
    std::function<void(CMC_ListPage&, CSummaryLines*, CSummaryLines*)> m_summary;
  };
  CMC_ListPage(CMachineConfigurationWizard& wizard, SRules rules)
      : CMC_EnumBaseDialog(wizard), m_rules(std::move(rules)) {}

  const char* GetClassName() const override { return m_rules.m_pszClass; }
  // The rule functions take a page they may change, while this method is const. The cast holds as
  // long as title rules only read the record.
  std::string GetTitle() const override { return m_rules.m_title(const_cast<CMC_ListPage&>(*this)); }
  bool IsApplicable() override { return !m_rules.m_applicable || m_rules.m_applicable(*this); }
  // Falling back to IsApplicable() also brings that rule's forced values into the record before
  // the summary is built.
  bool IsInSummary() override { return m_rules.m_inSummary ? m_rules.m_inSummary(*this) : IsApplicable(); }
  void AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) override {
    if (m_rules.m_summary)
      m_rules.m_summary(*this, labels, values);
    else
      CMC_EnumBaseDialog::AddSummaryLines(labels, values);
  }

  // Public, because the rule functions are not members and could not reach the protected record
  // and wizard otherwise.
  CMachineConfiguration& R() { return Record(); }
  CMachineConfigurationWizard& W() { return m_wizard; }
  const SMachineWizardFacts& F() { return m_wizard.Facts(); }

 protected:
  void FillChoices() override { m_rules.m_fill(*this); }
  int CurrentValue() override { return m_rules.m_current(*this); }
  void Store(int value) override { m_rules.m_store(*this, value); }

 private:
  SRules m_rules;
};

using P = CMC_ListPage;

// Keeps the pointer, not a copy of the text, so it must be given a string that lives as long as
// the rules, such as a literal.
std::function<std::string(P&)> Title(const char* text) {
  return [text](P&) { return std::string(text); };
}

// The values 1 and 0 are what YesNoRules turns its field into and what its store function tests
// for.
void FillYesNo(P& p) {
  p.AddChoice("Yes", 1);
  p.AddChoice("No", 0);
}

// The rules of a yes/no page over one field.
template <class Get, class Set, class Applies>
P::SRules YesNoRules(const char* cls, const char* title, Get get, Set set, Applies applies) {
  // Both summary rules stay null: the page is in the summary when it applies, with its title as
  // the label and "Yes" or "No" as the value.
  return P::SRules{
      cls,     Title(title), FillYesNo, [get](P& p) { return get(p) ? 1 : 0; }, [set](P& p, int v) { set(p, v == 1); },
      applies, nullptr,      nullptr};
}

// ---- Machine type ---------------------------------------------------------------------------

struct STypeName {
  int m_nCode;
  const char* m_pszName;
  // The name shown when the brand is 2; null where that brand uses the same name.
  const char* m_pszBrand2;
};
// Names more types than the wizard offers: 33 and 39 are missing from the offered list, but a
// record that already has one of them is still named in the summary. Code 35 has no row and gets
// an empty name.
const STypeName kTypeNames[] = {
    {23, "Dozer", "Dozer (TTT)"},
    {24, "Grader", nullptr},
    {25, "Excavator", nullptr},
    {26, "Motor Scraper", "Wheel Tractor-Scraper"},
    {27, "Towed Scraper", nullptr},
    {28, "Carry-All Scraper", nullptr},
    {29, "Rubber Tire Dozer", nullptr},
    {30, "Wheel Loader", nullptr},
    {31, "Wheel Tractor", nullptr},
    {32, "Compactor", nullptr},
    {33, "Supervisor's Truck", nullptr},
    {34, "Generic", nullptr},
    {36, "Mill/Cold Planer and Trimmer", nullptr},
    {37, "Backhoe Loader", nullptr},
    {38, "Dozer (TTT) - Chassis GPS with VZQs", nullptr},
    {39, "Asphalt Compactor", nullptr},
};
// The order in which the list shows the types, which is not the order of the codes. A record with
// a type that is not here opens the page on the first entry, 23.
const int kOfferedTypes[] = {23, 38, 24, 25, 32, 36, 26, 27, 28, 37, 30, 31, 29, 34};

// ---- Texts shared by several pages ------------------------------------------------------------

// Compactors and millers name the drum where the other machines name the blade.
bool IsDrumMachine(int machineType) {
  const int column = GetMachineKindColumn(machineType, false);
  return column == eColumnCompactor || column == eColumnMiller;
}

// Codes 5 to 7 are pairs of masts. 6 and 7 keep the blade wording for every machine. A code that
// is not known gives an empty text rather than an error.
const char* MountingText(int location, int machineType) {
  const bool drum = IsDrumMachine(machineType);
  switch (location) {
    case 0: return "None";
    case 1: return drum ? "Drum Left" : "Blade Left";
    case 2: return drum ? "Drum Right" : "Blade Right";
    case 3: return drum ? "Drum Center" : "Blade Center";
    case 4: return "Machine Cab or Body";
    case 5: return drum ? "Drum Left and Right" : "Blade Left and Right";
    case 6: return "Blade Left and Center";
    case 7: return "Blade Center and Right";
    default: return "";
  }
}

// 0, the value for no mast, has no text here and gives an empty summary value, like any unknown
// code.
const char* MastTypeText(int type) {
  switch (type) {
    case 1: return "UW755";
    case 2: return "Fixed Mast";
    case 3: return "Quenrix QJ655";
    case 4: return "Manual Mast";
    default: return "";
  }
}

std::string RadioFamilyText(int brand) { return brand == 2 ? "FYxxx/WDxxx" : "ZUJxxx"; }

// 4 and 8 read the same to the operator but are stored as different modules: the valve module page
// offers 4 to dozer types and 8 to graders.
const char* ValveModuleText(int module) {
  switch (module) {
    case 1: return "GX735";
    case 2: return "GX785";
    case 3: return "Brackentide K7:W3";
    case 4:
    case 8: return "Helmark EHC";
    case 5: return "Brackentide W-Series JQU";
    case 6: return "Programmable Valve";
    case 7: return "GX739";
    case 9: return "Varnok VD-6";
    default: return "";
  }
}

// Shared by the lift and the side-shift valve type pages, each passing its own module. Only the
// second entry depends on the module: 5 when the module is 0, otherwise 6.
void FillValveTypes(P& p, int module) {
  p.AddChoice("Talvek Valve", 4);
  if (module == 0)
    p.AddChoice("Mirendal Valve", 5);
  else
    p.AddChoice("Ostrel Valve", 6);
  p.AddChoice("Quelmar Valve", 10);
  p.AddChoice("Pilot Series II", 11);
  p.AddChoice("PT Valve", 100);
}

void FillValveInterfaces(P& p) {
  p.AddChoice("Stennard", 0);
  p.AddChoice("Helmark", 1);
  p.AddChoice("Generic", 3);
  // One more interface for millers only. Code 2 is not offered to any machine.
  if (p.R().m_nMachineType == eMillerPlaner) p.AddChoice("Wand Emulation", 4);
}

// Offers 1 to 14 without the numbers in use elsewhere: skipping 3 leaves thirteen entries. The
// position in the list therefore need not match the number, which is stored as the entry's value.
void FillNumbers(P& p, std::initializer_list<int> skip) {
  char text[8];
  for (int n = 1; n <= 14; ++n) {
    if (In(n, skip)) continue;
    std::snprintf(text, sizeof text, "%d", n);
    p.AddChoice(text, n);
  }
}

// Valve module 3 fits a grader, or a dozer with masts.
bool ValveModule3Fits(const CMachineConfiguration& r) {
  // Decides both whether module 3 is offered and whether a stored 3 is kept, on the main and the
  // side-shift module pages, so the list and the correction cannot disagree.
  return r.m_nMachineType == eGrader || (r.m_nMachineType == eDozer && r.m_nMastMountingLocation != 0);
}

// ---- Machine model ----------------------------------------------------------------------------

// The model of the stored copy of the last applied preset, among the wizard's model choices:
// {identifier, name}; {0, "Default"} when none.
std::pair<int, std::string> StoredModel(CMachineConfigurationWizard& w, bool* storedListEmpty = nullptr) {
  // Set before anything else, so that the early returns below report an empty list too.
  if (storedListEmpty) *storedListEmpty = true;
  const std::string text = ReadStoredPresetText();
  if (text.empty()) return {0, "Default"};
  CPartialSettingsReader reader;
  if (!reader.ParseStoredDocument(text)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Partial Setting file load failed (%s)",
                       reader.GetRefusal().c_str());
    return {0, "Default"};
  }
  std::vector<CPresetListEntry> models;
  // Numbers the stored entries for this call only. The numbers are not comparable with those of
  // the wizard's choices, which is why the match below goes by name.
  uint16_t next = 1;
  BuildPresetLists(reader.GetMachines(), w.Record().m_nMachineType, "eng", &models, nullptr, &next);
  if (storedListEmpty) *storedListEmpty = models.empty();
  // Compares names without regard to case; the first stored entry that matches a choice decides.
  for (const CPresetListEntry& stored : models)
    for (const CPresetListEntry& choice : w.m_modelChoices)
      if (strcasecmp(stored.m_strDisplayName.c_str(), choice.m_strDisplayName.c_str()) == 0)
        return {choice.m_wEntryNumber, choice.m_strDisplayName};
  if (storedListEmpty && !models.empty()) return {-1, models.front().m_strDisplayName};
  return {0, "Default"};
}

// Showing the page remembers the name of the current model, and storing compares the new name with
// it. Only a real change of model asks the range limit page to start again from its default.
class CMC_MachineModelDialog : public CMC_EnumBaseDialog {
 public:
  using CMC_EnumBaseDialog::CMC_EnumBaseDialog;
  const char* GetClassName() const override { return "CMC_MachineModelDialog"; }
  std::string GetTitle() const override { return "Machine Model"; }
  // Without presets the list would hold "Default" alone, so the page is skipped.
  bool IsApplicable() override { return !m_wizard.m_modelChoices.empty(); }
  // The decision is left to AddSummaryLines, which first has to load the presets to know whether
  // there is anything to show.
  bool IsInSummary() override { return true; }
  void AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) override {
    // Loads the choices for the record's type, so the summary does not depend on the machine type
    // page having been stored before.
    m_wizard.LoadMachinePresets(Record().m_nMachineType);
    bool storedEmpty = true;
    const auto [id, name] = StoredModel(m_wizard, &storedEmpty);
    (void)id;
    // Neither choices nor a stored model: the summary gets no line at all instead of a "Default"
    // that means nothing on this machine.
    if (m_wizard.m_modelChoices.empty() && storedEmpty) return;
    labels->push_back("Machine Model");
    // A stored model that is no longer among the choices is still shown by its own name.
    values->push_back(storedEmpty ? "Default" : name);
  }

 protected:
  void FillChoices() override {
    // Added first and without a condition, so the list is never empty and a model that cannot be
    // found falls back to this entry.
    AddChoice("Default", 0);
    for (const CPresetListEntry& entry : m_wizard.m_modelChoices) {
      // A large entry is left out of the list but stays in m_modelChoices, so the positions and
      // entry numbers of the others do not move. Entries without a machine or a source document
      // pass, because there is no size to test.
      if (entry.m_pMachine && entry.m_pMachine->m_pSourceDocument &&
          entry.m_pMachine->m_pSourceDocument->size() >= 10235) {
        WriteCategoryTrace(
            GetDefaultTraceCategory(), eTraceInfo,
            "*** PSF File (%s) 10240 bytes or larger! *** The PSF file has not been presented to the user!",
            entry.m_strDisplayName.c_str());
        continue;
      }
      AddChoice(entry.m_strDisplayName, entry.m_wEntryNumber);
    }
  }
  int CurrentValue() override {
    const CPresetListEntry* selected = m_wizard.GetSelectedModel();
    // After a change of type an earlier selection belongs to another list of models, so the stored
    // preset decides instead. It also decides when no model has been selected yet.
    if (m_wizard.m_bMachineTypeChanged || !selected) {
      const auto [id, name] = StoredModel(m_wizard);
      m_strRemembered = id < 0 ? "Default" : name;
      return std::max(id, 0);
    }
    m_strRemembered = selected->m_strDisplayName;
    return selected->m_wEntryNumber;
  }
  void Store(int value) override {
    // Cleared first, so "Default", which has the value 0, leaves no model selected. The loop then
    // turns the entry number into a position: with entries numbered 1, 2, 3 the value 3 selects
    // position 2.
    m_wizard.m_nSelectedModel = -1;
    for (size_t i = 0; i < m_wizard.m_modelChoices.size(); ++i)
      if (value != 0 && m_wizard.m_modelChoices[i].m_wEntryNumber == value)
        m_wizard.m_nSelectedModel = static_cast<int>(i);
    const CPresetListEntry* chosen = m_wizard.GetSelectedModel();
    const std::string name = chosen ? chosen->m_strDisplayName : "Default";
    // The same model as when the page was shown keeps the range limit the operator has. Names are
    // compared without regard to case, as in StoredModel.
    if (strcasecmp(name.c_str(), m_strRemembered.c_str()) == 0) {
      if (!chosen && Record().m_nMachineType == eDozer) Record().m_bOvalTracks = false;
      return;
    }
    // Read and cleared by the range limit page the next time it is shown.
    m_wizard.m_bResetRangeLimit = true;
  }

 private:
  std::string m_strRemembered = "Default";
};

// ---- Mounting pages ---------------------------------------------------------------------------

class CMC_MountingPage : public CMC_SensorMountingBase {
 public:
  // Unlike the list pages' rules, these functions get the record and not the page, and none of
  // them may be null. The tables fill the fields by position.
  struct SRules {
    const char* m_pszClass;
    const char* m_pszTitle;
    const char* m_pszInstruction;
    const char* m_pszSummary;
    std::vector<SMC_Choice> m_choices;
    std::function<int(CMachineConfiguration&)> m_get;
    std::function<void(CMachineConfiguration&, int)> m_set;
    std::function<bool(CMachineConfiguration&)> m_applicable;
  };
  CMC_MountingPage(CMachineConfigurationWizard& w, SRules rules)
      : CMC_SensorMountingBase(w), m_rules(std::move(rules)) {}
  const char* GetClassName() const override { return m_rules.m_pszClass; }
  std::string GetTitle() const override { return m_rules.m_pszTitle; }
  std::string GetInstruction() const override { return m_rules.m_pszInstruction; }
  bool IsApplicable() override { return m_rules.m_applicable(Record()); }
  void AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) override {
    labels->push_back(m_rules.m_pszSummary);
    // Takes the text from the page's own choices; a value that is not among them gives an empty
    // text.
    values->push_back(TextOfValue(m_rules.m_get(Record())));
  }

 protected:
  void FillChoices() override {
    for (const SMC_Choice& choice : m_rules.m_choices) {
      // AddChoice knows nothing of pictures, so the picture is written to the entry it has just
      // appended.
      AddChoice(choice.m_strText, choice.m_nValue);
      m_choices.back().m_nPicture = choice.m_nPicture;
    }
  }
  int CurrentValue() override { return m_rules.m_get(Record()); }
  void Store(int value) override { m_rules.m_set(Record(), value); }

 private:
  SRules m_rules;
};

}  // namespace

// ---- Base classes ---------------------------------------------------------------------------

CMachineConfiguration& CMC_PageBase::Record() { return m_wizard.Record(); }

// Starts from nothing each time, since the offered choices depend on record values other pages may
// have changed. The choices come before the current value for two reasons: selecting needs the
// list, and a fill rule may correct the record, as the lightbar page's does.
void CMC_EnumBaseDialog::InitialisePage() {
  m_choices.clear();
  m_nSelected = -1;
  FillChoices();
  SelectChoice(CurrentValue());
}

// A hidden entry is dropped and not kept in a hidden state, so positions count the offered entries
// only. Fill rules pass the condition for not offering an entry.
void CMC_EnumBaseDialog::AddChoice(const std::string& text, int value, bool hidden) {
  if (hidden) return;
  SMC_Choice choice;
  choice.m_nValue = value;
  choice.m_strText = text;
  m_choices.push_back(std::move(choice));
}

// The first entry with the value wins. A value that is not offered selects the first entry, so
// with the choices 5 and 7 a recorded 4 shows 5 as selected. Only an empty list leaves nothing
// selected.
void CMC_EnumBaseDialog::SelectChoice(int value) {
  for (size_t i = 0; i < m_choices.size(); ++i)
    if (m_choices[i].m_nValue == value) {
      m_nSelected = static_cast<int>(i);
      return;
    }
  m_nSelected = m_choices.empty() ? -1 : 0;
}

// Gives the chosen entry's value, or -1 with a fatal trace when nothing is selected or the list is
// empty.
int CMC_EnumBaseDialog::GetSelectedChoice() const {
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_choices.size())) {
    LogFatal("GetListValue failed");
    return -1;
  }
  return m_choices[m_nSelected].m_nValue;
}

std::string CMC_EnumBaseDialog::TextOfValue(int value) {
  // The offered texts depend on the record: fill a fresh list, keep the shown one.
  std::vector<SMC_Choice> shown = std::move(m_choices);
  // The summary may ask for a text while the page is on the screen, so the list and the selection
  // are put aside here and put back below. FillChoices runs as usual, including anything a fill
  // rule writes to the record.
  const int selected = m_nSelected;
  // The list was moved from, which leaves its content unspecified; clearing gives it a known state
  // before it is filled.
  m_choices.clear();
  FillChoices();
  std::string text;
  for (const SMC_Choice& choice : m_choices)
    if (choice.m_nValue == value) {
      text = choice.m_strText;
      break;
    }
  m_choices = std::move(shown);
  m_nSelected = selected;
  return text;
}

// Labels and values belong together by position, so whoever adds a label must add exactly one
// value with it.
void CMC_EnumBaseDialog::AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) {
  labels->push_back(GetTitle());
  values->push_back(TextOfValue(CurrentValue()));
}

namespace {

// Mounting pictures by machine kind (the columns of the machine-kind texts): the dozer's drawing
// is the base; the excavator and backhoe pages' pictures are the excavator's alone.
const CMachineKindRow kMountingPictures[] = {
    // base  dozer grader excavator default truck compactor miller
    {473, {473, 4437, 473, 4444, 4444, 4439, 4442}},  // mainfall sensor, connector to the left
    {474, {474, 4438, 474, 4445, 4445, 4440, 4443}},  // mainfall sensor, connector to the right
};

}  // namespace

// Translates a base picture into the machine's own: 474 becomes 4438 on a grader. A picture
// without a row, such as 542, is the same for every machine and comes back unchanged.
uint32_t GetMountingPictureForMachine(uint32_t picture, int machineType) {
  for (const CMachineKindRow& row : kMountingPictures)
    if (row.m_nBase == picture) return SelectForMachineType(row, machineType, false);
  return picture;
}

int CMC_SensorMountingBase::GetSelectedPicture() const {
  // Has to come before the positions below are used, since an empty list has no first entry to
  // fall back on.
  if (m_choices.empty()) return kNoPicture;
  const int index = m_nSelected < 0 ? 0 : m_nSelected;
  const int picture = m_choices[index].m_nPicture;
  // A choice without a picture borrows that of the first choice: "Bottom" on the rotation sensor
  // page shows picture 542, which belongs to "Top".
  return picture == kNoPicture ? m_choices[0].m_nPicture : picture;
}

// The second name is used only when the brand is 2 and the row has one: type 26 changes its name
// with the brand, type 24 does not. A code that is not in the table gives "".
std::string MachineTypeWizardName(int machineType, int brand) {
  for (const STypeName& row : kTypeNames)
    if (row.m_nCode == machineType) return brand == 2 && row.m_pszBrand2 ? row.m_pszBrand2 : row.m_pszName;
  return std::string();
}

// ---- Machine name ---------------------------------------------------------------------------

void CMC_MachineNameDialog::InitialisePage() {
  // The recorded name goes through the same filter as typed text, so the edit field never starts
  // with a character the page would not accept.
  SetText(NameOf(Record()));
  m_strNote.clear();
}

// Lower-case letters are dropped, not converted: "Grader 1" becomes "G 1". Filtering comes before
// the cut to 20, so dropped characters do not use up the length. Only single-byte characters
// remain, which makes the byte count the character count.
void CMC_MachineNameDialog::SetText(const std::string& text) {
  std::string kept;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') kept += c;
  if (kept.size() > 20) kept.resize(20);
  m_strText = kept;
}

bool CMC_MachineNameDialog::MayGoOn() {
  // A name made of blanks counts as blank, because storing trims it.
  if (!Trim(m_strText).empty()) return true;
  m_wizard.ShowMessage("Machine Name Error", "The machine name cannot be blank.", "Press OK to continue.");
  return false;
}

void CMC_MachineNameDialog::StoreSelection() {
  const std::string name = Trim(m_strText);
  // Clears the whole field first, or a shorter new name would keep the end of the longer old one.
  std::memset(Record().m_szMachineName, 0, sizeof Record().m_szMachineName);
  std::u16string wide;
  InsertUtf8AsWide(&wide, 0, name.data(), name.size());
  // The limit is applied again to the wide text, since that is what gets copied into the record's
  // fixed field.
  if (wide.size() > 20) wide.resize(20);
  std::memcpy(Record().m_szMachineName, wide.data(), wide.size() * sizeof(char16_t));
}

void CMC_MachineNameDialog::AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) {
  labels->push_back("Machine Name");
  values->push_back(NameOf(Record()));
}

// ---- Fixed sensors --------------------------------------------------------------------------

std::string CMC_FixedSensorsDialog::ItemText(int item) const {
  // The default case is blade on ground, the last item. Only the slope's text depends on the
  // machine.
  switch (item) {
    case eBladeSlope: return IsDrumMachine(m_wizard.Record().m_nMachineType) ? "Drum Slope" : "Blade Slope";
    case eBladeRotation: return "Blade Rotation";
    case eBladePitch: return "Blade Pitch";
    case eMainfall: return "Mainfall";
    default: return "Blade On Ground";
  }
}

int CMC_FixedSensorsDialog::OfferedState(int item) {
  // Works out an item's state from the record alone, without looking at the page, so that showing
  // the page, asking whether it applies and building the summary all follow the same rules.
  const CMachineConfiguration& r = Record();
  const int type = r.m_nMachineType;
  const int location = r.m_nMastMountingLocation;
  auto ticked = [](bool set) { return set ? eTicked : eNotTicked; };
  // Rotation is ruled out for the listed types, for masts on the cab or body (4), and for dozer
  // types without masts. A grader without masts keeps it.
  const bool rotationOffered =
      !In(type, {eExcavator, eScraper, eTowedScraper, eCarryAllScraper, eWheelLoader, eWheelTractor, eSoilCompactor,
                 eForemansTruck, eGeneric, eMillerPlaner, eBackhoeLoader, eAsphaltCompactor}) &&
      location != 4 && !(IsDozerOrRubberTyreDozerType(type) && location == 0);
  // Mainfall names the types that may have it instead of those that may not, with the same two
  // limits on the mast location.
  const bool mainfallOffered = In(type, {eDozer, eGrader, eRubberTyreDozer}) && location != 4 &&
                               !(IsDozerOrRubberTyreDozerType(type) && location == 0);
  switch (item) {
    case eBladeSlope:
      // The order of these tests matters, as the first match decides. Masts on the cab or body
      // remove the slope sensor even from a miller, which the next line would lock.
      if (IsExcavatorFamilyType(type) || location == 4) return eNotOffered;
      if (type == eMillerPlaner) return eLocked;
      // Locked means fitted without a choice: Toggle leaves it alone and IsApplicable writes true
      // to the record.
      if (In(type, {eDozer, eGrader, eRubberTyreDozer}) && location == 0) return eLocked;
      if (IsCompactorFamilyType(type) && location == 5) return eNotOffered;
      // The page starts without a tick here, whatever the record says.
      if (type == eTowedScraper && location == 5) return eNotTicked;
      return ticked(r.m_bHasBladeCrossSlopeSensor);
    case eBladeRotation: return rotationOffered ? ticked(r.m_bHasBladeRotationSensor) : eNotOffered;
    case eBladePitch:
      // Pitch goes with rotation, except on a grader without masts, where rotation is offered and
      // pitch is not.
      return rotationOffered && !(type == eGrader && location == 0) ? ticked(r.m_bHasBladePitchSensor) : eNotOffered;
    case eMainfall: return mainfallOffered ? ticked(r.m_bHasMainFallSensor) : eNotOffered;
    // Needs mainfall to be offered and leaves out the rubber tyre dozer, which has mainfall but
    // not this sensor.
    default: return mainfallOffered && In(type, {eDozer, eGrader}) ? ticked(r.m_bHasBladeOnGroundSensor) : eNotOffered;
  }
}

bool CMC_FixedSensorsDialog::IsApplicable() {
  CMachineConfiguration& r = Record();
  // Indexed by the item, so the order has to follow the items from slope to mainfall.
  bool* fields[] = {&r.m_bHasBladeCrossSlopeSensor, &r.m_bHasBladeRotationSensor, &r.m_bHasBladePitchSensor,
                    &r.m_bHasMainFallSensor};
  bool any = false;
  for (int item = eBladeSlope; item <= eMainfall; ++item) {
    const int state = OfferedState(item);
    // The record is corrected even if the page is never shown: a sensor the machine cannot have is
    // cleared and a locked one is set. The mounting, blade type and controls pages read these
    // fields afterwards.
    if (state == eNotOffered) *fields[item] = false;
    if (state == eLocked) *fields[item] = true;
    any = any || state != eNotOffered;
  }
  return any;
}

void CMC_FixedSensorsDialog::InitialisePage() {
  // The states are the page's own copy. Ticking changes them alone, and the record follows only in
  // StoreSelection.
  for (int item = 0; item < eItemCount; ++item) m_states[item] = OfferedState(item);
  Validate();
}

// Only ticked and not ticked change places; locked and not offered items stay as they are, as do
// positions outside the items. Validation runs after each call, so the note and the forward key
// follow at once.
void CMC_FixedSensorsDialog::Toggle(int item) {
  if (item < 0 || item >= eItemCount) return;
  if (m_states[item] == eTicked)
    m_states[item] = eNotTicked;
  else if (m_states[item] == eNotTicked)
    m_states[item] = eTicked;
  Validate();
}

void CMC_FixedSensorsDialog::Validate() {
  const int type = Record().m_nMachineType;
  // Starts from valid with no note, so a message from the previous combination cannot remain.
  m_bValid = true;
  m_strNote.clear();
  // The two rules below concern dozers, graders and machines with a pitch item; for the others any
  // combination is valid.
  if (!(type == eDozer || type == eGrader || m_states[eBladePitch] != eNotOffered)) return;
  const bool mainfall = Fitted(eMainfall), pitch = Fitted(eBladePitch), bog = Fitted(eBladeOnGround);
  // Only one note is shown and this rule goes first. A dozer with pitch and blade on ground but no
  // mainfall is asked for mainfall; once that is ticked, the second rule takes over. The second
  // rule is for dozers only, so a grader may have both.
  if (bog && !mainfall) {
    m_strNote = "A Mainfall Sensor is required to use the currently selected sensors.";
    m_bValid = false;
  } else if (type == eDozer && pitch && bog) {
    m_strNote = "Only one of the Blade On Ground and Blade Pitch sensors may be used on this machine.";
    m_bValid = false;
  }
}

// Until this call the ticks exist only in the page, so a page left in another way does not change
// these fields.
void CMC_FixedSensorsDialog::StoreSelection() {
  CMachineConfiguration& r = Record();
  r.m_bHasBladeCrossSlopeSensor = Fitted(eBladeSlope);
  r.m_bHasBladeRotationSensor = Fitted(eBladeRotation);
  r.m_bHasBladePitchSensor = Fitted(eBladePitch);
  r.m_bHasMainFallSensor = Fitted(eMainfall);
  r.m_bHasBladeOnGroundSensor = Fitted(eBladeOnGround);
}

void CMC_FixedSensorsDialog::AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) {
  const CMachineConfiguration& r = Record();
  // In the order of the items, because the loop below uses the item as the index while it walks
  // them in display order, mainfall first.
  const bool fields[] = {r.m_bHasBladeCrossSlopeSensor, r.m_bHasBladeRotationSensor, r.m_bHasBladePitchSensor,
                         r.m_bHasMainFallSensor, r.m_bHasBladeOnGroundSensor};
  for (int item : {eMainfall, eBladeSlope, eBladeRotation, eBladePitch}) {
    if (OfferedState(item) == eNotOffered) continue;
    labels->push_back(ItemText(item));
    values->push_back(YesNo(fields[item]));
  }
  // Decided by the machine type alone and not by the offered state, so dozers and graders always
  // get this line.
  if (In(r.m_nMachineType, {eDozer, eGrader})) {
    labels->push_back(ItemText(eBladeOnGround));
    values->push_back(YesNo(r.m_bHasBladeOnGroundSensor));
  }
}

// ---- Range limit ----------------------------------------------------------------------------

double CMC_ControlsRangeLimitDialog::Factor() const {
  // Display units for one metre. The record holds metres: showing a value multiplies by this
  // factor and storing divides by it.
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(m_wizard.Facts().m_nDistanceUnits, false, &units);
  return units.m_dFactor;
}
int CMC_ControlsRangeLimitDialog::Decimals() const {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(m_wizard.Facts().m_nDistanceUnits, false, &units);
  return units.m_nDecimals;
}
std::string CMC_ControlsRangeLimitDialog::GetUnitText() const {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(m_wizard.Facts().m_nDistanceUnits, false, &units);
  return units.m_strLabel;
}
std::string CMC_ControlsRangeLimitDialog::Format(double metres) const {
  char text[64];
  // Rounds to the decimals of the chosen unit, so reading the shown text back can differ slightly
  // from the recorded value.
  std::snprintf(text, sizeof text, "%.*f", Decimals(), metres * Factor());
  return text;
}

bool CMC_ControlsRangeLimitDialog::IsApplicable() {
  // Any automatic control needs a range limit. The second condition covers the type whose control
  // is set without asking.
  return Record().m_bControlledValves != 0 || Record().m_nMachineType == eKWOBLTTT;
}

void CMC_ControlsRangeLimitDialog::InitialisePage() {
  CMachineConfiguration& r = Record();
  // 999 marks "no value" here and in the record's limit.
  m_dDefault = 999;
  if (const CPresetListEntry* model = m_wizard.GetSelectedModel(); model && model->m_pMachine)
    if (const auto* key = FindPresetKeyContaining(*model->m_pMachine, "MaximumControlsDeviationDefault"))
      m_dDefault = StringToDouble(key->m_strValue, Decimals());
  // A grader gets 0.25 m, other machines 0.2 m. The second is a float widened to double, slightly
  // above 0.2, so an exact comparison with 0.2 would fail.
  if (m_dDefault == 999) m_dDefault = r.m_nMachineType == eGrader ? 0.25 : static_cast<double>(0.2f);
  // The default goes into the record as soon as the page is shown; the limit itself waits for
  // StoreSelection.
  r.m_dMaximumControlsDeviationDefault = m_dDefault;
  double shown = r.m_dMaximumControlsDeviationA;
  // The recorded limit gives way to the default after a new model or a switch to automatic
  // control, after a change of machine type, and when there is no limit yet.
  if (m_wizard.m_bResetRangeLimit || m_wizard.m_bMachineTypeChanged || shown == 999) {
    shown = m_dDefault;
    // The request is used up here, so coming back to the page does not throw away a limit the
    // operator has entered since.
    m_wizard.m_bResetRangeLimit = false;
  }
  m_strText = Format(shown);
  m_strNote.clear();
}

void CMC_ControlsRangeLimitDialog::ShowDefault() { m_strText = Format(m_dDefault); }

bool CMC_ControlsRangeLimitDialog::MayGoOn() {
  const std::string text = Trim(m_strText);
  // 1e308 is the value the parser gives for text that is not a number; it is tested before any
  // arithmetic is done with it.
  const double parsed = StringToDoubleOrInvalid(text.c_str());
  if (text.empty() || parsed == 1e308) return false;
  // From here on all values are in display units: v is the input, f is one metre and m is the
  // minimum, one centimetre for brand 2 and otherwise zero.
  const double v = StringToDouble(text, Decimals());
  const double f = Factor();
  const double m = m_wizard.Facts().m_nBrand == 2 ? f * 0.01 : 0;
  // Between the minimum and one metre the value passes without a message. The small tolerance
  // keeps a value equal to a limit from failing through rounding. With a factor of 1, 0.3 passes
  // here, 5 goes on to the warning and 1000 is refused.
  if (v - m >= -1e-9 && v - f <= 1e-9) return true;
  char format[32];
  // Builds a format out of a format: with 3 decimals and the unit "m" the result is "%.3fm", which
  // then prints both limits.
  std::snprintf(format, sizeof format, "%%.%df%s", Decimals(), GetUnitText().c_str());
  char low[64], high[64];
  std::snprintf(low, sizeof low, format, m);
  std::snprintf(high, sizeof high, format, 999 * f);
  // Fills in only the first %1 it finds and works on its own copy of the text, so a message with
  // two places needs two calls.
  auto replace = [](std::string text, const std::string& with) {
    const size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, with);
    return text;
  };
  if (v - m < -1e-9) {
    m_wizard.ShowMessage("Parameter Value Error",
                         replace("The auto control range must be greater than or equal to %1", low),
                         "Press Esc to cancel.");
    return false;
  }
  // Above 999 metres there is no way on. This comes before the warning, which the operator could
  // accept.
  if (v > 999 * f) {
    m_wizard.ShowMessage("Parameter Value Error",
                         replace("The auto controls range limit exceeds the maximum allowable value of %1.", high),
                         "Press OK to continue.");
    return false;
  }
  // Reuses the buffer: the upper limit named in the warning is one metre, not the 999 printed
  // before.
  std::snprintf(high, sizeof high, format, f);
  // The inner call fills the first place with the lower limit, the outer call the remaining one
  // with the upper.
  const std::string warning = replace(replace("The auto control range should be between %1 and %1", low), high);
  // The operator decides: OK accepts a limit above one metre, any other answer keeps the page
  // open.
  return m_wizard.ShowMessage("Warning", warning, "Press OK to continue, or press Esc to cancel.") == IDOK;
}

void CMC_ControlsRangeLimitDialog::StoreSelection() {
  const std::string text = Trim(m_strText);
  const double parsed = StringToDoubleOrInvalid(text.c_str());
  // Back to metres for the record. Text that is empty or not a number is stored as 1e308, the
  // parser's own mark, instead of a number that looks real.
  Record().m_dMaximumControlsDeviationA =
      text.empty() || parsed == 1e308 ? 1e308 : StringToDouble(text, Decimals()) / Factor();
}

void CMC_ControlsRangeLimitDialog::AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) {
  const double limit = Record().m_dMaximumControlsDeviationA;
  labels->push_back(GetTitle());
  char text[64];
  // The mark for no limit is tested first, or it would be printed as a distance.
  if (limit == 999)
    std::snprintf(text, sizeof text, "[None]");
  else if (m_wizard.Facts().m_nDistanceUnits == eMetres)
    std::snprintf(text, sizeof text, "%d mm", static_cast<int>(std::lround(limit * 1000)));
  else
    std::snprintf(text, sizeof text, "%.1f %s", limit * Factor(), GetUnitText().c_str());
  values->push_back(text);
}

namespace {

// ---- The chain ------------------------------------------------------------------------------

// What the pages of the chain are made of: one set of rules a list, mounting or yes/no page, in
// the chain's order. Whether a page applies, and the record values that go with a page that does
// not, are its rules' applicability.

using R = CMachineConfiguration;

const P::SRules kMachineTypePage{"CMC_MachineTypeDialog",
                                 Title("Machine Type"),
                                 [](P& p) {
                                   for (int code : kOfferedTypes)
                                     p.AddChoice(MachineTypeWizardName(code, p.F().m_nBrand), code);
                                 },
                                 [](P& p) { return p.R().m_nMachineType; },
                                 [](P& p, int v) {
                                   p.R().m_nMachineType = v;
                                   // The model page comes next and asks whether there are presets,
                                   // so they have to be loaded for the new type now.
                                   p.W().LoadMachinePresets(v);
                                   // Compared with the previous type before the next line
                                   // overwrites it. Storing the same type again clears the flag.
                                   // The model and range limit pages read it to decide whether
                                   // older values still belong to this machine.
                                   p.W().m_bMachineTypeChanged = v != p.W().m_nPreviousMachineType;
                                   p.W().m_nPreviousMachineType = v;
                                 },
                                 nullptr,
                                 nullptr,
                                 [](P& p, CSummaryLines* l, CSummaryLines* v) {
                                   l->push_back("Machine Type");
                                   // Uses the name table and not the offered list, so a type that
                                   // can no longer be chosen still has a name in the summary.
                                   v->push_back(MachineTypeWizardName(p.R().m_nMachineType, p.F().m_nBrand));
                                 }};

const P::SRules kFactoryFitOptionPage{
    "CMC_FactoryFitOptionDialog",
    [](P& p) { return std::string(p.F().m_nBrand == 2 ? "Factory-Fit Option (JQU)" : "Compaction Sensor"); },
    [](P& p) {
      p.AddChoice("Brackentide OB587", 1);
      p.AddChoice("Quenrix PF635", 2);
      p.AddChoice("None", 0);
    },
    [](P& p) { return p.R().m_nIntelligentCompactionSetting; },
    [](P& p, int v) { p.R().m_nIntelligentCompactionSetting = v; },
    [](P& p) {
      if (IsCompactorFamilyType(p.R().m_nMachineType)) return true;
      // Other machines lose the setting, so that a compactor's choice does not survive a change of
      // machine type. For compactors the value 1 later fixes the mast location and removes the
      // lightbar.
      p.R().m_nIntelligentCompactionSetting = 0;
      return false;
    },
    nullptr,
    [](P& p, CSummaryLines* l, CSummaryLines* v) {
      l->push_back(p.GetTitle());
      const int s = p.R().m_nIntelligentCompactionSetting;
      v->push_back(s == 2 ? "Quenrix PF635" : s == 1 ? "Brackentide OB587" : "None");
    }};

// A recorded 0xFFFF is shown as 85, both on the page and in the summary. Showing it does not
// change the record; storing the page replaces it by the chosen code.
const P::SRules kAntennaTypePage{
    "CMC_AntennaTypeDialog",
    Title("GPS Antenna Type"),
    [](P& p) {
      p.AddChoice("Talvex", 85);
      p.AddChoice("Trueaxis w/13inch GP", 47);
    },
    [](P& p) { return p.R().m_wAntennaType == 0xFFFF ? 85 : static_cast<int>(p.R().m_wAntennaType); },
    [](P& p, int v) { p.R().m_wAntennaType = static_cast<WORD>(v); },
    [](P& p) { return p.R().m_nMachineType == eForemansTruck; },
    nullptr,
    [](P& p, CSummaryLines* l, CSummaryLines* v) {
      l->push_back("GPS Antenna Type");
      const WORD a = p.R().m_wAntennaType;
      // Every value other than 85 and 0xFFFF is named as the second antenna.
      v->push_back(a == 85 || a == 0xFFFF ? "Talvex" : "Trueaxis w/13inch GP");
    }};

const P::SRules kMastMountingLocationPage{
    "CMC_MastMountingLocationDialog",
    Title("Mast Positions"),
    [](P& p) {
      const int type = p.R().m_nMachineType;
      // The order is that of the list, and its first entry is what the page shows when the
      // recorded location is not offered: a miller recorded with 5 opens on 1, the left side of
      // the drum.
      std::vector<int> order;
      if (IsDozerOrRubberTyreDozerType(type))
        order = {0, 5, 7, 3, 4};
      else if (type == eGrader)
        order = {0, 5, 1, 2, 4};
      else if (type == eScraper)
        order = {5, 3, 4};
      else if (type == eTowedScraper)
        order = {5, 1, 3, 2, 4};
      else if (type == eMillerPlaner)
        order = {1, 2};
      else
        order = {5, 1, 2, 4};
      for (int location : order) p.AddChoice(MountingText(location, type), location);
    },
    [](P& p) { return p.R().m_nMastMountingLocation; },
    [](P& p, int v) { p.R().m_nMastMountingLocation = v; },
    [](P& p) {
      R& r = p.R();
      // Three kinds of machine have a fixed location, written here while the page is skipped: 4
      // for this type, 3 for compactors with setting 1, 0 for backhoe loaders. The mast, sensor
      // and control pages further on branch on the location, so it has to be right before they are
      // asked.
      if (r.m_nMachineType == eKWOBLTTT) {
        r.m_nMastMountingLocation = 4;
        return false;
      }
      if (IsCompactorFamilyType(r.m_nMachineType) && r.m_nIntelligentCompactionSetting == 1) {
        r.m_nMastMountingLocation = 3;
        return false;
      }
      if (r.m_nMachineType == eBackhoeLoader) {
        r.m_nMastMountingLocation = 0;
        return false;
      }
      // An excavator skips the page too, but its recorded location is left as it is.
      return r.m_nMachineType != eExcavator;
    },
    nullptr,
    [](P& p, CSummaryLines* l, CSummaryLines* v) {
      const int location = p.R().m_nMastMountingLocation;
      // Codes 5 to 7 are two masts, hence the plural.
      l->push_back(location >= 5 && location <= 7 ? "Mast Positions" : "Mast Position");
      v->push_back(MountingText(location, p.R().m_nMachineType));
    }};

// The masts offered on the left and right mast pages.

void FillMasts(P& p, bool offerReceiver) {
  const int type = p.R().m_nMachineType;
  const int location = p.R().m_nMastMountingLocation;
  p.AddChoice("Fixed Mast", 2);
  // The last argument is the condition for leaving the entry out.
  p.AddChoice("Manual Mast", 4, type == eMillerPlaner);
  p.AddChoice("UW755", 1);
  // Mast type 3 suits a grader at any location and dozer types with masts at 3, 4, 5 or 7.
  const bool receiver = type == eGrader || (IsDozerOrRubberTyreDozerType(type) && In(location, {3, 4, 5, 7}));
  // The caller can withdraw it as well: the right mast page does so when the left mast already has
  // type 3, so it is not offered for both.
  p.AddChoice("Quenrix QJ655", 3, !(receiver && offerReceiver));
}

// The text comes from the full table and not from the offered masts, so a recorded type is named
// even where the page would not offer it.
void MastSummary(P& p, CSummaryLines* l, CSummaryLines* v, int type) {
  l->push_back(p.GetTitle());
  v->push_back(MastTypeText(type));
}

const P::SRules kLeftMastTypePage{
    "CMC_LeftMastTypeDialog",
    [](P& p) {
      // There is no field for a centre mast. At locations 3 and 7 the left field holds it, and at
      // location 6 the right field does.
      return std::string(In(p.R().m_nMastMountingLocation, {3, 7}) ? "Center Mast Type" : "Left Mast Type");
    },
    [](P& p) { FillMasts(p, true); },
    [](P& p) { return p.R().m_nLeftMastType; },
    [](P& p, int v) { p.R().m_nLeftMastType = v; },
    [](P& p) {
      R& r = p.R();
      // No masts, a right mast alone, or masts on the cab or body: nothing on the left, so the
      // type becomes 0.
      if (In(r.m_nMastMountingLocation, {0, 2, 4})) {
        r.m_nLeftMastType = 0;
        return false;
      }
      if (!In(r.m_nMachineType, {eDozer, eGrader, eRubberTyreDozer, eMillerPlaner})) {
        // Machines that have a left mast but no choice of type get the fixed mast without being
        // asked.
        r.m_nLeftMastType = 2;
        return false;
      }
      return true;
    },
    nullptr,
    [](P& p, CSummaryLines* l, CSummaryLines* v) { MastSummary(p, l, v, p.R().m_nLeftMastType); }};

// The offered masts depend on the left mast's type, so the left page has to come first in the
// chain.
const P::SRules kRightMastTypePage{
    "CMC_RightMastTypeDialog",
    [](P& p) { return std::string(p.R().m_nMastMountingLocation == 6 ? "Center Mast Type" : "Right Mast Type"); },
    [](P& p) { FillMasts(p, p.R().m_nLeftMastType != 3); },
    [](P& p) { return p.R().m_nRightMastType; },
    [](P& p, int v) { p.R().m_nRightMastType = v; },
    [](P& p) {
      R& r = p.R();
      // Location 3 is here because a single centre mast is kept in the left field.
      if (In(r.m_nMastMountingLocation, {0, 1, 3, 4})) {
        r.m_nRightMastType = 0;
        return false;
      }
      if (!In(r.m_nMachineType, {eDozer, eGrader, eRubberTyreDozer, eMillerPlaner})) {
        // The same rule as on the left page: a fixed mast where there is nothing to choose.
        r.m_nRightMastType = 2;
        return false;
      }
      return true;
    },
    nullptr,
    [](P& p, CSummaryLines* l, CSummaryLines* v) { MastSummary(p, l, v, p.R().m_nRightMastType); }};

const P::SRules kQYJEnabledPage = YesNoRules(
    "CMC_QYJEnabledDialog", "Support QYJ155", [](P& p) { return p.R().m_bAllowQYJSupport; },
    [](P& p, bool v) { p.R().m_bAllowQYJSupport = v; },
    [](P& p) {
      R& r = p.R();
      // Support needs a dozer type or a grader with exactly one mast; everything else has it
      // switched off.
      if (!In(r.m_nMachineType, {eDozer, eGrader, eRubberTyreDozer}) || !In(r.m_nMastMountingLocation, {1, 2, 3})) {
        r.m_bAllowQYJSupport = false;
        return false;
      }
      // On these control boxes the page is skipped, but the recorded setting stays, unlike in the
      // case above.
      return !In(p.F().m_nControlBoxType, {2, 3});
    });

const P::SRules kExcavatorLaserReceiverPage{
    "CMC_ExcavatorLaserReceiverDialog",
    Title("Laser Receiver"),
    [](P& p) {
      p.AddChoice("[None]", 0);
      p.AddChoice("Quenrix QJ655 on the Left", 1);
      p.AddChoice("Quenrix QJ655 on the Right", 2);
    },
    [](P& p) { return p.R().m_nLeftMastType == 3    ? 1
                      : p.R().m_nRightMastType == 3 ? 2
                                                    : 0; },
    [](P& p, int v) {
      // Both sides go back to the fixed mast first, so at most one of them ends up with type 3.
      p.R().m_nLeftMastType = p.R().m_nRightMastType = 2;
      if (v == 1) p.R().m_nLeftMastType = 3;
      if (v == 2) p.R().m_nRightMastType = 3;
    },
    [](P& p) {
      // The page itself never applies; its place in the chain is what counts. It comes after the
      // left and right mast pages and gives an excavator two fixed masts, overriding what those
      // rules have just set.
      if (p.R().m_nMachineType == eExcavator) p.R().m_nLeftMastType = p.R().m_nRightMastType = 2;
      return false;
    },
    nullptr,
    [](P&, CSummaryLines*, CSummaryLines*) {}};

const P::SRules kHexCabRotationSensorEnabledPage{"CMC_HexCabRotationSensorEnabledDialog",
                                                 Title("Cab Rotation Sensor"),
                                                 FillYesNo,
                                                 [](P& p) { return p.R().m_bCabRotationEnabled ? 1 : 0; },
                                                 [](P& p, int v) {
                                                   p.R().m_bCabRotationEnabled = v == 1;
                                                   // Enabling the cab rotation sensor clears the
                                                   // excavator's other rotation setting; choosing "No"
                                                   // leaves that setting alone.
                                                   if (v == 1) p.R().m_nExcavatorRotationSensor = 0;
                                                 },
                                                 [](P& p) { return p.R().m_nMachineType == eExcavator; },
                                                 nullptr,
                                                 nullptr};

const P::SRules kExcavatorBodySensorsPage{"CMC_ExcavatorBodySensorsDialog",
                                          Title("Body Sensors"),
                                          [](P& p) {
                                            p.AddChoice("KV635/KV715", 0);
                                            p.AddChoice("KV83", 1);
                                            p.AddChoice("KV83 + KV755", 2);
                                            // Not offered while cab rotation is enabled, so the
                                            // page before this one decides. A recorded 3 then
                                            // falls back to the first entry, 0.
                                            p.AddChoice("YF735", 3, !p.R().m_bCabRotationEnabled);
                                          },
                                          [](P& p) { return p.R().m_nExcavatorBodySensor; },
                                          [](P& p, int v) { p.R().m_nExcavatorBodySensor = v; },
                                          [](P& p) { return IsExcavatorFamilyType(p.R().m_nMachineType); },
                                          nullptr,
                                          nullptr};

// Applies only to body sensor 0 of the page before. The values skip 3, so they must not be taken
// for positions in the list.
const CMC_MountingPage::SRules kBodySensorMountingPage{
    "CMC_BodySensorMountingDialog",
    "Body Sensor Orientation",
    "Select the direction that the KV635/KV715 connector is facing.",
    "KV635/KV715 Orientation",
    {{0, "Back", 20507}, {1, "Left", 20508}, {2, "Front", 20506}, {4, "Right", 20509}},
    [](R& r) { return r.m_nBodySensorOrientation; },
    [](R& r, int v) { r.m_nBodySensorOrientation = v; },
    [](R& r) { return IsExcavatorFamilyType(r.m_nMachineType) && r.m_nExcavatorBodySensor == 0; }};

// The pictures are the base drawings 473 and 474; GetMountingPictureForMachine turns them into the
// machine's own.
const CMC_MountingPage::SRules kMainfallMountingPage{
    "CMC_MainfallMountingDialog",
    "Mainfall Sensor Mounting",
    "Select if the mainfall sensor is mounted with its connector facing towards the left or right of the "
    "machine.",
    "Mainfall Mounting",
    {{0, "Left", 473}, {1, "Right", 474}},
    [](R& r) { return r.m_bMainFallSensorInverted ? 1 : 0; },
    [](R& r, int v) { r.m_bMainFallSensorInverted = v == 1; },
    [](R& r) { return r.m_bHasMainFallSensor; }};

const CMC_MountingPage::SRules kRotationSensorMountingPage{
    "CMC_RotationSensorMountingDialog",
    "Rotation Sensor Mounting",
    "Select if rotation sensor is measuring the rotation out of the top of the rotation joint or out of the "
    "bottom of the rotation joint.",
    "Rotation Mounting",
    {{0, "Top", 542}, {1, "Bottom", kNoPicture}},
    [](R& r) { return r.m_bRotationSensorInverted ? 1 : 0; },
    [](R& r, int v) { r.m_bRotationSensorInverted = v == 1; },
    [](R& r) {
      // Without a rotation sensor the mounting means nothing, and the field is left as it is.
      if (!r.m_bHasBladeRotationSensor) return false;
      if (IsDozerOrRubberTyreDozerType(r.m_nMachineType)) return true;
      // Only dozer types have a choice. Another machine with a rotation sensor gets the "Bottom"
      // mounting without being asked.
      r.m_bRotationSensorInverted = true;
      return false;
    }};

// Both choices carry the same base picture, so the drawing does not change with the selection.
const CMC_MountingPage::SRules kBOGMountingPage{
    "CMC_BOGMountingDialog",
    "Blade On Ground Sensor Mounting",
    "Is the Blade On Ground sensor attached to the left or right side of the blade?",
    "Blade On Ground Mounting",
    {{0, "Left", 473}, {1, "Right", 473}},
    [](R& r) { return static_cast<int>(r.m_bGraderBOGFunctionInstance); },
    [](R& r, int v) { r.m_bGraderBOGFunctionInstance = static_cast<BYTE>(v); },
    [](R& r) { return r.m_nMachineType == eGrader && r.m_bHasBladeOnGroundSensor; }};

const P::SRules kPitchValuePage{"CMC_PitchValueDialog",
                                Title("Mainfall Value"),
                                [](P& p) {
                                  p.AddChoice("Calculated", 0);
                                  p.AddChoice("Fixed (level)", 1);
                                },
                                [](P& p) { return p.R().m_bUseFixedPitch ? 1 : 0; },
                                [](P& p, int v) { p.R().m_bUseFixedPitch = v != 0; },
                                [](P& p) {
                                  // The question is for generic machines without a mainfall
                                  // sensor. In all other cases the fixed value is switched off, so
                                  // it cannot remain from an earlier configuration.
                                  if (p.R().m_nMachineType == eGeneric && !p.R().m_bHasMainFallSensor) return true;
                                  p.R().m_bUseFixedPitch = false;
                                  return false;
                                },
                                nullptr,
                                nullptr};

const P::SRules kRadioTypePage{"CMC_RadioTypeDialog",
                               Title("Radio Type"),
                               [](P& p) {
                                 p.AddChoice(RadioFamilyText(p.F().m_nBrand), 0);
                                 p.AddChoice("Third Party Radio", 1);
                                 p.AddChoice("Remote Base", 3);
                                 p.AddChoice("None", 4);
                               },
                               [](P& p) { return p.R().m_nRadio; },
                               [](P& p, int v) {
                                 p.R().m_nRadio = v;
                                 // Set with each stored choice, whichever radio it is.
                                 p.R().m_nMachineRadioType = 6;
                               },
                               nullptr,
                               nullptr,
                               [](P& p, CSummaryLines* l, CSummaryLines* v) {
                                 l->push_back("Radio Type");
                                 const int radio = p.R().m_nRadio;
                                 // 2 can be recorded but is not offered, so the list has no text
                                 // for it and the name is given here.
                                 v->push_back(radio == 2 ? std::string("QWK09x internal radio") : p.TextOfValue(radio));
                               }};

const P::SRules kWirelessCommunicationsPage{
    "CMC_WirelessCommunicationsDialog",
    Title("Wireless Communications Type"),
    [](P& p) {
      p.AddChoice("No Wireless Communications", 0);
      p.AddChoice("Direct Serial Link", 2);
      p.AddChoice("Cellular Modem", 3);
      // The radio family is offered for the wireless link only when the radio page chose the same
      // family, value 0. That page comes before this one in the chain.
      p.AddChoice(RadioFamilyText(p.F().m_nBrand), 1, p.R().m_nRadio != 0);
    },
    [](P& p) { return p.R().m_nWirelessCommsRadioType; },
    [](P& p, int v) {
      R& r = p.R();
      // Stored before the port is looked at, so the choice is kept whichever way the function
      // returns.
      r.m_nWirelessCommsRadioType = v;
      // Port 1 goes to the wireless link: another maker's radio that the saved settings keep
      // there moves to the first port the saved settings leave free for the wireless link. Port 1
      // itself is never the new place, even while the saved settings have no wireless link yet.
      if (v == 0 || IsSerialPortAvailable(1, 0) || r.m_nRadio != 1 || r.m_bCommPort != 1) return;
      // Takes the free ports and removes port 1 from them: from 1, 3 and 4 the radio would move to
      // 3.
      std::vector<int> ports = ListAvailableSerialPorts(1);
      ports.erase(std::remove(ports.begin(), ports.end(), 1), ports.end());
      // With no other port free the radio stays on port 1 and no message appears. The test also
      // has to come before front(), which needs an entry.
      if (ports.empty()) return;
      r.m_bCommPort = static_cast<BYTE>(ports.front());
      char text[160];
      std::snprintf(text, sizeof text,
                    "The Third Party Radio Comm Port has been changed to COM%i since COM%i is reserved for use by "
                    "Wireless Communications.",
                    ports.front(), 1);
      // Tells the operator, because the port was changed on a page that does not show it.
      p.W().ShowMessage("Warning", text, "Press OK to continue.");
    },
    nullptr,
    nullptr,
    nullptr};

const P::SRules kBladeTypePage{"CMC_BladeTypeDialog",
                               Title("Blade Type"),
                               [](P& p) {
                                 p.AddChoice("Straight", 0);
                                 p.AddChoice("Angle", 1);
                               },
                               [](P& p) { return p.R().m_bBladeAngleVariable ? 1 : 0; },
                               [](P& p, int v) { p.R().m_bBladeAngleVariable = v == 1; },
                               [](P& p) {
                                 R& r = p.R();
                                 const int type = r.m_nMachineType;
                                 const int location = r.m_nMastMountingLocation;
                                 if (IsDozerOrRubberTyreDozerType(type)) {
                                   // Two masts at 5 or 7: a rotation sensor implies an angle
                                   // blade, so the question is asked only without one.
                                   if (In(location, {5, 7})) {
                                     if (!r.m_bHasBladeRotationSensor) return true;
                                     r.m_bBladeAngleVariable = true;
                                     return false;
                                   }
                                   // At the other locations the blade type simply follows the
                                   // rotation sensor.
                                   r.m_bBladeAngleVariable = r.m_bHasBladeRotationSensor;
                                   return false;
                                 }
                                 if (type == eKWOBLTTT) return true;
                                 if (type == eGeneric) {
                                   // For a generic machine it is the other way round: the question
                                   // needs a rotation sensor and masts at one of these locations,
                                   // and otherwise the blade is straight.
                                   if (In(location, {1, 2, 4, 5, 7}) && r.m_bHasBladeRotationSensor) return true;
                                   r.m_bBladeAngleVariable = false;
                                   return false;
                                 }
                                 // The remaining machines are not asked and keep the recorded
                                 // value.
                                 return false;
                               },
                               nullptr,
                               nullptr};

const P::SRules kControlsOptionsPage{
    "CMC_ControlsOptionsDialog",
    Title("Grade Control"),
    [](P& p) {
      const R& r = p.R();
      const int type = r.m_nMachineType;
      const int location = r.m_nMastMountingLocation;
      // The values are sets of bits that the valve pages test: 4 for the left or lift valve, 1 for
      // the right or tilt valve, 2 for side-shift. So 5 is 4 + 1, lift and tilt, and 7 adds
      // side-shift to them.
      p.AddChoice("Indicate", 0);
      if (IsDozerOrRubberTyreDozerType(type)) p.AddChoice("Auto - Lift/Tilt", 5);
      if (type == eGrader) p.AddChoice("Auto - Lift", 5);
      if (type == eTowedScraper) {
        p.AddChoice("Auto - Lift", 4);
        // A towed scraper with a slope sensor is not left with "Auto - Lift" alone: the sensor is
        // the condition for offering lift and tilt.
        p.AddChoice("Auto - Lift/Tilt", 5, !r.m_bHasBladeCrossSlopeSensor);
      }
      if (type == eMillerPlaner) p.AddChoice("Auto - Lift/Lift", 5);
      // Side-shift on a grader needs two masts, or one mast together with a slope sensor.
      if (type == eGrader && ((In(location, {1, 2}) && r.m_bHasBladeCrossSlopeSensor) || location == 5))
        p.AddChoice("Auto - Lift/Sideshift", 7);
      if (type == eMillerPlaner && r.m_bHasBladeCrossSlopeSensor && In(location, {1, 2}))
        p.AddChoice("Auto - Lift/Lift/Horizontal", 7);
    },
    [](P& p) { return static_cast<int>(p.R().m_bControlledValves); },
    [](P& p, int v) {
      // Compares with the old value, so it has to come before the record is overwritten. Only the
      // step from "Indicate" to an automatic control asks for a new range limit; a change between
      // two automatic controls keeps it.
      if (p.R().m_bControlledValves == 0 && v != 0) p.W().m_bResetRangeLimit = true;
      p.R().m_bControlledValves = static_cast<BYTE>(v);
    },
    [](P& p) {
      R& r = p.R();
      const int type = r.m_nMachineType;
      const int location = r.m_nMastMountingLocation;
      if (!In(type, {eDozer, eGrader, eTowedScraper, eRubberTyreDozer, eMillerPlaner})) {
        // Machines without the question are set to no control, except the one type that always has
        // lift and tilt.
        r.m_bControlledValves = type == eKWOBLTTT ? 5 : 0;
        return false;
      }
      // Checked before the general mast rules, because a towed scraper with two masts loses
      // automatic control while the other types keep it.
      if (type == eTowedScraper && In(location, {4, 5})) {
        r.m_bControlledValves = 0;
        return false;
      }
      // With a single mast the page applies and the recorded value is left alone.
      if (In(location, {1, 2, 3})) return true;
      if (location == 4) {
        r.m_bControlledValves = 0;
        return false;
      }
      // Side-shift is not possible here, so its bit is cleared and the rest is kept: 7 becomes 5.
      // A grader with two masts does not match and keeps 7.
      if ((type == eGrader && location == 0) || In(type, {eDozer, eTowedScraper, eRubberTyreDozer}))
        r.m_bControlledValves &= static_cast<BYTE>(~2);
      return true;
    },
    [](P& p) {
      // Called for what it writes to the record, and the result is ignored: the summary line is to
      // show the forced value even where the page itself is skipped.
      p.IsApplicable();
      return IsBladeControlMachineType(p.R().m_nMachineType);
    },
    [](P& p, CSummaryLines* l, CSummaryLines* v) {
      l->push_back("Grade Control");
      const int value = p.R().m_bControlledValves;
      const int type = p.R().m_nMachineType;
      // 0 and 5 are named exactly. What is left is side-shift for a grader and a plain "Auto" for
      // the other types, which also covers the value 4.
      if (value == 0)
        v->push_back("Indicate");
      else if (value == 5)
        v->push_back(type == eGrader ? "Auto - Lift" : type == eMillerPlaner ? "Auto - Lift/Lift" : "Auto - Lift/Tilt");
      else
        v->push_back(type == eGrader ? "Auto - Lift/Sideshift" : "Auto");
    }};

// The valve module page applies to automatic controls; a module that does not fit the machine
// becomes its default.

bool ValveModuleApplies(P& p) {
  R& r = p.R();
  // This type has automatic control but no choice of module, so it has to be dealt with before the
  // general test.
  if (r.m_nMachineType == eKWOBLTTT) {
    r.m_nValveModule = 3;
    return false;
  }
  if (r.m_bControlledValves == 0) return false;
  // A stored module can become impossible after a change of type or masts: a dozer with module 3
  // that loses its masts gets 1, a grader with module 4 gets 2. The conditions match those under
  // which the page offers 3 and 4.
  if ((r.m_nValveModule == 3 && !ValveModule3Fits(r)) ||
      (r.m_nValveModule == 4 && !IsDozerOrRubberTyreDozerType(r.m_nMachineType)))
    r.m_nValveModule = r.m_nMachineType == eGrader ? 2 : 1;
  return true;
}

const P::SRules kValveModulePage{
    "CMC_ValveModuleDialog",
    [](P& p) { return std::string(IsGraderFamilyType(p.R().m_nMachineType) ? "Lift Valve Module" : "Valve Module"); },
    [](P& p) {
      const R& r = p.R();
      const int type = r.m_nMachineType;
      p.AddChoice("GX735", 1);
      p.AddChoice("GX739", 7);
      p.AddChoice("GX785", 2, type == eTowedScraper);
      p.AddChoice("Brackentide W-Series JQU", 5, type != eDozer);
      p.AddChoice("Brackentide K7:W3", 3, !ValveModule3Fits(r));
      // The same text twice, but never in one list: the first is for dozer types, the second for
      // graders.
      p.AddChoice("Helmark EHC", 4, !IsDozerOrRubberTyreDozerType(type));
      p.AddChoice("Helmark EHC", 8, type != eGrader);
      p.AddChoice("Varnok VD-6", 9, !IsDozerOrRubberTyreDozerType(type));
      p.AddChoice("Programmable Valve", 6);
    },
    [](P& p) { return p.R().m_nValveModule; },
    [](P& p, int v) { p.R().m_nValveModule = v; },
    ValveModuleApplies,
    [](P& p) { return ValveModuleApplies(p) || p.R().m_nMachineType == eKWOBLTTT; },
    [](P& p, CSummaryLines* l, CSummaryLines* v) {
      // The line also appears for the type whose module is always 3, although it never sees the
      // page.
      l->push_back(p.GetTitle());
      v->push_back(ValveModuleText(p.R().m_nValveModule));
    }};

const P::SRules kValveTypePage{
    "CMC_ValveTypeDialog",
    [](P& p) { return std::string(IsGraderFamilyType(p.R().m_nMachineType) ? "Lift Valve Type" : "Valve Type"); },
    [](P& p) { FillValveTypes(p, p.R().m_nValveModule); },
    [](P& p) { return p.R().m_nValveType; },
    [](P& p, int v) { p.R().m_nValveType = v; },
    [](P& p) {
      R& r = p.R();
      // Modules 1 and 5 leave no choice, so the type is set to 5 while the page is skipped.
      if (In(r.m_nValveModule, {1, 5})) r.m_nValveType = 5;
      // Only module 2 and modules outside 1 to 9 ask for a valve type. A module of 0 gets here
      // too, and the list then offers valve type 5 in place of 6.
      return r.m_bControlledValves != 0 && (r.m_nValveModule == 2 || r.m_nValveModule < 1 || r.m_nValveModule > 9);
    },
    nullptr,
    nullptr};

// Applies to module 7 when the lift or the tilt bit is set; side-shift has its own interface page.
const P::SRules kValveInterfacePage{
    "CMC_ValveInterfaceDialog",
    Title("Valve Interface"),
    FillValveInterfaces,
    [](P& p) { return p.R().m_nValveInterface; },
    [](P& p, int v) { p.R().m_nValveInterface = v; },
    [](P& p) { return p.R().m_nValveModule == 7 && (p.R().m_bControlledValves & 5) != 0; },
    nullptr,
    nullptr};

// Needs the programmable module and bit 4, the left or lift side.
const P::SRules kLeftProgrammableValvePage{
    "CMC_LeftProgrammableValveDialog",
    [](P& p) {
      return std::string(IsGraderFamilyType(p.R().m_nMachineType) ? "Left Valve Number" : "Lift Valve Number");
    },
    [](P& p) { FillNumbers(p, {}); },
    [](P& p) { return static_cast<int>(p.R().m_bLeftProgrammableValveNumber); },
    [](P& p, int v) { p.R().m_bLeftProgrammableValveNumber = static_cast<BYTE>(v); },
    [](P& p) { return p.R().m_nValveModule == 6 && (p.R().m_bControlledValves & 4) != 0; },
    nullptr,
    nullptr};

// Needs bit 1, the right or tilt side. The left valve's number is not offered, so both cannot be
// given the same one: with left at 1 the list runs from 2 to 14, and a recorded 1 falls back to 2.
// The left page therefore has to be stored first.
const P::SRules kRightProgrammableValvePage{
    "CMC_RightProgrammableValveDialog",
    [](P& p) {
      return std::string(IsGraderFamilyType(p.R().m_nMachineType) ? "Right Valve Number" : "Tilt Valve Number");
    },
    [](P& p) { FillNumbers(p, {p.R().m_bLeftProgrammableValveNumber}); },
    [](P& p) { return static_cast<int>(p.R().m_bRightProgrammableValveNumber); },
    [](P& p, int v) { p.R().m_bRightProgrammableValveNumber = static_cast<BYTE>(v); },
    [](P& p) { return p.R().m_nValveModule == 6 && (p.R().m_bControlledValves & 1) != 0; },
    nullptr,
    nullptr};

// The side-shift valve module page applies to side-shift control on a module of its own.

bool AuxModuleApplies(P& p) {
  R& r = p.R();
  // Exactly 7, so lift, tilt and side-shift together; no other control value has a side-shift
  // module to choose.
  if (r.m_bControlledValves != 7) return false;
  // With main module 3 the side-shift uses the same module and there is nothing to ask.
  if (r.m_nValveModule == 3) {
    r.m_nAuxValveModule = 3;
    return false;
  }
  // A stored 3 that no longer fits the machine becomes 2. This runs before the test for main
  // module 8, which would replace it anyway.
  if (r.m_nAuxValveModule == 3 && !ValveModule3Fits(r)) r.m_nAuxValveModule = 2;
  // Main module 8 also takes the side-shift with it, like module 3 above.
  if (r.m_nValveModule == 8) {
    r.m_nAuxValveModule = 8;
    return false;
  }
  return true;
}

const P::SRules kAuxValveModulePage{
    "CMC_AuxValveModuleDialog",
    [](P& p) {
      return std::string(p.R().m_nMachineType == eMillerPlaner ? "Horizontal Valve Module" : "Sideshift Valve Module");
    },
    [](P& p) {
      const R& r = p.R();
      // When the programmable main module already uses valve number 3 on either side, the three
      // other modules are withdrawn and the programmable one is the only choice left.
      const bool onlyProgrammable =
          r.m_nValveModule == 6 && (r.m_bLeftProgrammableValveNumber == 3 || r.m_bRightProgrammableValveNumber == 3);
      p.AddChoice("GX735", 1, onlyProgrammable);
      p.AddChoice("GX739", 7, onlyProgrammable);
      p.AddChoice("GX785", 2, onlyProgrammable);
      p.AddChoice("Programmable Valve", 6);
    },
    [](P& p) { return p.R().m_nAuxValveModule; },
    [](P& p, int v) { p.R().m_nAuxValveModule = v; },
    AuxModuleApplies,
    [](P& p) { return AuxModuleApplies(p) || (p.R().m_nAuxValveModule == 8 && (p.R().m_bControlledValves & 2) != 0); },
    [](P& p, CSummaryLines* l, CSummaryLines* v) {
      // Also shown for module 8 with the side-shift bit set, where the module was taken over from
      // the main one and the page skipped.
      l->push_back(p.GetTitle());
      v->push_back(ValveModuleText(p.R().m_nAuxValveModule));
    }};

const P::SRules kAuxValveTypePage{
    "CMC_AuxValveTypeDialog",
    [](P& p) {
      return std::string(p.R().m_nMachineType == eMillerPlaner ? "Horizontal Valve Type" : "Sideshift Valve Type");
    },
    [](P& p) { FillValveTypes(p, p.R().m_nAuxValveModule); },
    [](P& p) { return p.R().m_nAuxValveType; },
    [](P& p, int v) { p.R().m_nAuxValveType = v; },
    [](P& p) {
      R& r = p.R();
      // The same rule as for the lift valve: modules 1 and 5 fix the type at 5.
      if (In(r.m_nAuxValveModule, {1, 5})) r.m_nAuxValveType = 5;
      return r.m_bControlledValves == 7 &&
             (r.m_nAuxValveModule == 2 || r.m_nAuxValveModule < 1 || r.m_nAuxValveModule > 9);
    },
    nullptr,
    nullptr};

// The counterpart of the main interface page: side-shift module 7 together with the side-shift
// bit, 2.
const P::SRules kAuxValveInterfacePage{
    "CMC_AuxValveInterfaceDialog",
    Title("Valve Interface"),
    FillValveInterfaces,
    [](P& p) { return p.R().m_nAuxValveInterface; },
    [](P& p, int v) { p.R().m_nAuxValveInterface = v; },
    [](P& p) { return p.R().m_nAuxValveModule == 7 && (p.R().m_bControlledValves & 2) != 0; },
    nullptr,
    nullptr};

const P::SRules kAuxProgrammableValvePage{
    "CMC_AuxProgrammableValveDialog",
    [](P& p) {
      return std::string(p.R().m_nMachineType == eMillerPlaner ? "Horizontal Valve Number" : "Sideshift Valve Number");
    },
    [](P& p) {
      // With a programmable main module its two numbers are taken, wherever they are: 3 and 5
      // leave 1, 2, 4 and 6 to 14. With any other main module 1 and 2 are left out.
      if (p.R().m_nValveModule == 6)
        FillNumbers(p, {p.R().m_bLeftProgrammableValveNumber, p.R().m_bRightProgrammableValveNumber});
      else
        FillNumbers(p, {1, 2});
    },
    [](P& p) { return static_cast<int>(p.R().m_bAuxProgrammableValveNumber); },
    [](P& p, int v) { p.R().m_bAuxProgrammableValveNumber = static_cast<BYTE>(v); },
    [](P& p) { return p.R().m_nAuxValveModule == 6 && (p.R().m_bControlledValves & 2) != 0; },
    nullptr,
    nullptr};

const P::SRules kArmSensorTypePage{"CMC_ArmSensorTypeDialog",
                                   Title("Arm Sensor Type"),
                                   [](P& p) {
                                     p.AddChoice("KV655/KV79x", 1);
                                     p.AddChoice("Brackentide VZQ", 2);
                                   },
                                   [](P& p) { return p.R().m_nArmSensorType; },
                                   [](P& p, int v) { p.R().m_nArmSensorType = v; },
                                   [](P& p) {
                                     // A backhoe loader has only this kind of arm sensor, so it is
                                     // set while the page is skipped.
                                     if (p.R().m_nMachineType == eBackhoeLoader) p.R().m_nArmSensorType = 1;
                                     return p.R().m_nMachineType == eExcavator;
                                   },
                                   nullptr,
                                   nullptr};

// Depends on arm sensor type 2 from the page before. In other cases the recorded flag is left as
// it is.
const P::SRules kYSeriesHexPage = YesNoRules(
    "CMC_YSeriesHexDialog", "Y-Series", [](P& p) { return p.R().m_bYSeries; },
    [](P& p, bool v) { p.R().m_bYSeries = v; },
    [](P& p) { return p.R().m_nMachineType == eExcavator && p.R().m_nArmSensorType == 2; });

const P::SRules kLaserCatcherEnabledPage = YesNoRules(
    "CMC_LaserCatcherEnabledDialog", "Laser Catcher", [](P& p) { return p.R().m_bLaserCatcherEnabled; },
    [](P& p, bool v) { p.R().m_bLaserCatcherEnabled = v; },
    [](P& p) { return IsExcavatorFamilyType(p.R().m_nMachineType); });

// "Up" is listed first although its value is 1. The selection goes by value, so the order of the
// entries is free.
const CMC_MountingPage::SRules kLaserCatcherOrientationPage{
    "CMC_LaserCatcherOrientationDialog",
    "Laser Catcher Orientation",
    "Select the direction that the VQ655/VQ795 connector is facing.",
    "Laser Catcher Orientation",
    {{1, "Up", 4434}, {0, "Down", 4435}},
    [](R& r) { return r.m_bExcavatorLaserCatcherInvert ? 1 : 0; },
    [](R& r, int v) { r.m_bExcavatorLaserCatcherInvert = v != 0; },
    [](R& r) { return IsExcavatorFamilyType(r.m_nMachineType) && r.m_bLaserCatcherEnabled; }};

const P::SRules kHMBHLEStickSensorInstalledPage = YesNoRules(
    "CMC_HMBHLEStickSensorInstalledDialog", "Helmark E-Stick", [](P& p) { return p.R().m_bHasExtendableStick; },
    [](P& p, bool v) { p.R().m_bHasExtendableStick = v; }, [](P& p) { return p.R().m_nMachineType == eBackhoeLoader; });

const P::SRules kAdditionalKV655OptionPage{"CMC_AdditionalKV655OptionDialog",
                                           Title("VA Boom"),
                                           FillYesNo,
                                           [](P& p) { return p.R().m_nVABoomType; },
                                           [](P& p, int v) { p.R().m_nVABoomType = v; },
                                           [](P& p) {
                                             if (p.R().m_nMachineType == eExcavator && p.R().m_nArmSensorType == 1)
                                               return true;
                                             // Without the matching arm sensors there is no such
                                             // boom, so the value cannot remain from an earlier
                                             // choice.
                                             p.R().m_nVABoomType = 0;
                                             return false;
                                           },
                                           nullptr,
                                           [](P& p, CSummaryLines* l, CSummaryLines* v) {
                                             // Adds neither a label nor a value when the arm
                                             // sensors are of another type, which keeps both lists
                                             // in step.
                                             if (p.R().m_nArmSensorType != 1) return;
                                             l->push_back("VA Boom");
                                             v->push_back(YesNo(p.R().m_nVABoomType == 1));
                                           }};

const P::SRules kLightbarPage{
    "CMC_LightbarDialog",
    Title("Lightbar"),
    [](P& p) {
      R& r = p.R();
      const int box = p.F().m_nControlBoxType;
      p.AddChoice("None", 0);
      // Box type 2 has no external lightbar, and only types 2 and 3 have an internal one. "None"
      // is always there, so the list is never empty.
      p.AddChoice("External", 1, box == 2);
      p.AddChoice("Internal", 2, !In(box, {2, 3}));
      // The lightbar of a machine that is not the one running cannot be kept.
      if ((r.m_nMastMountingLocation == 4 && p.F().m_nRunningMastLocation != 4) ||
          (IsCompactorFamilyType(r.m_nMachineType) && r.m_nMachineType != p.F().m_nRunningMachineType))
        r.m_bLightbar = 0;
    },
    [](P& p) { return static_cast<int>(p.R().m_bLightbar); },
    [](P& p, int v) { p.R().m_bLightbar = static_cast<BYTE>(v); },
    [](P& p) {
      R& r = p.R();
      // These machines have no lightbar page; the value is cleared so that one chosen for another
      // machine does not stay in the record.
      if (r.m_nMachineType == eForemansTruck ||
          (IsCompactorFamilyType(r.m_nMachineType) && r.m_nIntelligentCompactionSetting == 1)) {
        r.m_bLightbar = 0;
        return false;
      }
      return true;
    },
    nullptr,
    nullptr};

using PageMaker = std::unique_ptr<CMC_PageBase> (*)(CMachineConfigurationWizard& wizard);
// A plain function, so its address fits the function pointer type the chain is made of.
template <class Page>
std::unique_ptr<CMC_PageBase> Own(CMachineConfigurationWizard& w) {
  return std::make_unique<Page>(w);
}
// The rules are a template argument by reference, which gives each page a maker function of its
// own. This works only with objects of static storage, such as the constants above. The page made
// here holds its own copy of the rules.
template <const P::SRules& kRules>
std::unique_ptr<CMC_PageBase> List(CMachineConfigurationWizard& w) {
  return std::make_unique<P>(w, kRules);
}
template <const CMC_MountingPage::SRules& kRules>
std::unique_ptr<CMC_PageBase> Mounting(CMachineConfigurationWizard& w) {
  return std::make_unique<CMC_MountingPage>(w, kRules);
}

// The pages in the order the wizard walks them, one row a page (its index the row's), with the
// machines and conditions it applies to.
const struct SPageRow {
  // A plain function pointer; nothing is created until the wizard asks for its pages.
  PageMaker m_make;
} kPageChain[] = {
    {Own<CMC_MachineNameDialog>},              // 0: every machine
    {List<kMachineTypePage>},                  // 1: every machine
    {Own<CMC_MachineModelDialog>},             // 2: machine types with model presets
    {List<kFactoryFitOptionPage>},             // 3: compactors
    {List<kAntennaTypePage>},                  // 4: the foreman's truck
    {List<kMastMountingLocationPage>},         // 5: all but excavators (some types have theirs set)
    {List<kLeftMastTypePage>},                 // 6: a left or centre mast, dozers, graders and millers
    {List<kRightMastTypePage>},                // 7: a right or centre mast, dozers, graders and millers
    {List<kQYJEnabledPage>},                   // 8: dozers and graders with one mast, control box 1
    {List<kExcavatorLaserReceiverPage>},       // 9: never shown: sets an excavator's masts
    {List<kHexCabRotationSensorEnabledPage>},  // 10: excavators
    {List<kExcavatorBodySensorsPage>},         // 11: the excavator family
    {Mounting<kBodySensorMountingPage>},       // 12: the excavator family with a KV635/KV715
    {Own<CMC_FixedSensorsDialog>},             // 13: every machine (the page's own rules)
    {Mounting<kMainfallMountingPage>},         // 14: a mainfall sensor fitted
    {Mounting<kRotationSensorMountingPage>},   // 15: dozers with a blade rotation sensor
    {Mounting<kBOGMountingPage>},              // 16: graders with a blade-on-ground sensor
    {List<kPitchValuePage>},                   // 17: generic machines without a mainfall sensor
    {List<kRadioTypePage>},                    // 18: every machine
    {List<kWirelessCommunicationsPage>},       // 19: every machine
    {List<kBladeTypePage>},                    // 20: dozers and generic machines, by masts and rotation
    {List<kControlsOptionsPage>},              // 21: blade-control machines, by their masts
    {List<kValveModulePage>},                  // 22: automatic controls
    {List<kValveTypePage>},                    // 23: automatic controls on module 2 or an unknown one
    {List<kValveInterfacePage>},               // 24: automatic controls on valve module 7
    {List<kLeftProgrammableValvePage>},        // 25: a programmable valve on the left or lift side
    {List<kRightProgrammableValvePage>},       // 26: a programmable valve on the right or tilt side
    {List<kAuxValveModulePage>},               // 27: side-shift control
    {List<kAuxValveTypePage>},                 // 28: side-shift on module 2 or an unknown one
    {List<kAuxValveInterfacePage>},            // 29: side-shift control on valve module 7
    {List<kAuxProgrammableValvePage>},         // 30: side-shift control on a programmable valve
    {Own<CMC_ControlsRangeLimitDialog>},       // 31: every machine (the page's own rules)
    {List<kArmSensorTypePage>},                // 32: excavators
    {List<kYSeriesHexPage>},                   // 33: excavators with the VZQ arm sensors
    {List<kLaserCatcherEnabledPage>},          // 34: the excavator family
    {Mounting<kLaserCatcherOrientationPage>},  // 35: the excavator family with a laser catcher
    {List<kHMBHLEStickSensorInstalledPage>},   // 36: backhoe loaders
    {List<kAdditionalKV655OptionPage>},        // 37: excavators with KV655 arm sensors
    {List<kLightbarPage>},                     // 38: all but the foreman's truck and some compactors
    {Own<CMC_FinishDialog>},                   // 39: every machine
};
// Adding or removing a row without changing the shared page count stops the build. Page positions
// are also used as numbers elsewhere, so a row put in the middle shifts every page after it.
static_assert(std::size(kPageChain) == kMachineConfigurationPageCount);

}  // namespace

// The pages keep a reference to the wizard, which therefore has to outlive them. The rule
// constants hold std::function objects that are set up at program start, so this must not be
// called while static objects are still being initialised.
std::vector<std::unique_ptr<CMC_PageBase>> CreateMachineConfigurationPages(CMachineConfigurationWizard& w) {
  std::vector<std::unique_ptr<CMC_PageBase>> pages;
  pages.reserve(std::size(kPageChain));
  // Keeps the order of the table, so a page's position in the result is its row number.
  for (const SPageRow& row : kPageChain) pages.push_back(row.m_make(w));
  return pages;
}
