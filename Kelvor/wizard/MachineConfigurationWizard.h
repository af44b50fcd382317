#pragma once
// The machine configuration wizard: one configuration record edited by a chain of 40 pages, each
// shown only when it applies, run as nested modal pages (a page's Next runs the rest of the chain
// inside it); Back, Cancel and Finish unwind it. Finish commits the record and the chosen machine
// model preset as one settings change: either all of it is stored or, when a write fails, none of
// it, and the operator is told. Nothing is written before Finish. UI thread.
//
// Page results: 1 finished, 2 cancelled, 3 closed because the program closes its windows, 4 back.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/MachineConfiguration.h"
#include "Kelvor/machine/PartialSettingsReader.h"
#include "Kelvor/wizard/MachineConfigurationPage.h"

class CConfigMenuServices;

enum EMC_PageResult { eMCFinished = 1, eMCCancelled = 2, eMCClosed = 3, eMCBack = 4 };

constexpr int kMachineConfigurationPageCount = 40;
constexpr int kFinishPageIndex = 39;

// What the pages ask of the program besides the record (read from it by default; tests set it).
struct SMachineWizardFacts {
  int m_nBrand = 1;
  int m_nControlBoxType = 1;
  int m_nRunningMachineType = 0;   // the machine the program runs now
  int m_nRunningMastLocation = 0;  // its mast mounting location
  int m_nDistanceUnits = 1;        // display distance unit (EDistanceUnits)
  bool m_bDeveloperMode = false;   // plain-text preset files are accepted
  static SMachineWizardFacts FromProgram();
};

// Runs one page modally and answers its result; the program's host shows the page dialog.
class CMachineConfigurationPageHost {
 public:
  virtual ~CMachineConfigurationPageHost() = default;
  virtual int RunPage(CMachineConfigurationWizard& wizard, int index) = 0;
  // Hides the windows of the pages before the current one (the chain is about to unwind).
  virtual void HideAllPages() {}
  // Asks "Are you sure you want to abandon all changes?"; true for OK.
  virtual bool ConfirmAbandon();
  // Tells the operator that Finish could not store the configuration.
  virtual void ReportCommitFailure();
  // A message box of the pages (IDOK, IDCANCEL ...).
  virtual int ShowMessage(const std::string& title, const std::string& text, const std::string& whatToDo);
};

class CMachineConfigurationWizard {
 public:
  explicit CMachineConfigurationWizard(CConfigMenuServices& services,
                                       SMachineWizardFacts facts = SMachineWizardFacts::FromProgram());
  ~CMachineConfigurationWizard();
  CMachineConfigurationWizard(const CMachineConfigurationWizard&) = delete;
  CMachineConfigurationWizard& operator=(const CMachineConfigurationWizard&) = delete;

  void SetPageHost(CMachineConfigurationPageHost* host) { m_pHost = host; }

  // One run from page 0 over a fresh copy of the settings; the page chain's result.
  int Run();
  int ShowPageChain();

  // What a shown page does on its keys (the page dialog and the tests call these):
  // Next: stores, runs the rest of the chain; 4 means the next page came back (stay), any other
  // result ends the page with it. Finish on the last page commits first (see Finish).
  int Next();
  // Back: stores; the page ends with 4.
  int Back();
  // Esc: true when the page may end with 2 (nothing changed, or the operator confirmed).
  bool Cancel();
  // The Finish page's OK: commits, publishes 85 and gives 1; on a failed commit the operator is
  // told and the page stays (4: show again).
  int Finish();
  void HideAllPages();
  // The pages' message boxes, through the host.
  int ShowMessage(const std::string& title, const std::string& text, const std::string& whatToDo);

  CMachineConfiguration& Record() { return m_record; }
  const CMachineConfiguration& Backup() const { return m_backup; }
  bool IsRecordChanged() const { return !IsSameMachineConfiguration(m_record, m_backup); }
  int GetCurrentIndex() const { return m_nCurrentIndex; }
  CMC_PageBase& GetPage(int index) { return *m_pages[index]; }
  CMC_PageBase& GetCurrentPage() { return *m_pages[m_nCurrentIndex]; }
  const SMachineWizardFacts& Facts() const { return m_facts; }
  SMachineWizardFacts& Facts() { return m_facts; }

  // Wizard state the pages share.
  int m_nPreviousMachineType = 0;
  bool m_bMachineTypeChanged = false;
  bool m_bResetRangeLimit = false;
  std::vector<std::shared_ptr<const CPartialSettingsMachine>> m_presets;
  std::vector<CPresetListEntry> m_modelChoices;
  std::vector<CPresetListEntry> m_optionChoices;
  int m_nSelectedModel = -1;  // index into m_modelChoices; -1: "Default"

  const CPresetListEntry* GetSelectedModel() const;

  // Presets of the psf folder, the root folder and the stored copy of the last applied one.
  void LoadMachinePresets(int machineType);
  // Finish's commit: true when everything was stored; on false nothing is (rolled back).
  bool ApplyWizardResult();
  void CollectSummaryLines(CSummaryLines* labels, CSummaryLines* values);

  // Writes one preset value (registry key path, value name, bytes); a Windows error code. The
  // registry by default; tests put a failing writer in.
  using ValueWriter =
      std::function<long(const std::string& keyPath, const std::string& name, const std::vector<unsigned char>& bytes)>;
  void SetValueWriter(ValueWriter writer) { m_writeValue = std::move(writer); }

 private:
  CConfigMenuServices& m_services;
  SMachineWizardFacts m_facts;
  CMachineConfigurationPageHost* m_pHost = nullptr;
  ValueWriter m_writeValue;
  CMachineConfiguration m_record;
  CMachineConfiguration m_backup;
  int m_nCurrentIndex = 0;
  std::vector<std::unique_ptr<CMC_PageBase>> m_pages;
};

// ---- Operations of the commit ----------------------------------------------------------------
// Seconds since 1970 UTC of a valve calibration row's time ("YYYY MM DD hh:mm", local time); 0
// for 1970-01-01 00:00 and for parts out of range.
long ParseValveCalibrationTime(const std::string& text);
// Appends the text's bytes; false (nothing appended) for an empty text.
bool SerialNumberToBytes(const std::string& text, std::vector<unsigned char>* bytes);
// The first key whose name holds the text after its first character; null for none.
const CPartialSettingsMachine::CRegistryValue* FindPresetKeyContaining(const CPartialSettingsMachine& preset,
                                                                       const std::string& text);
// The value name with "%DATE%" and what follows it replaced by "_05Nov2007".
std::string ApplyPresetDateRule(const std::string& valueName);
// The bytes a preset value of a type code is written as; false when the text does not fit the
// type (an integer outside its width), with the reason.
bool EncodePresetValue(int typeCode, const std::string& text, std::vector<unsigned char>* bytes, std::string* reason);

// Chooses the system type again for the machine type, devices and system type stored: the stored
// one when it still fits, else the nearest that does, taken with the devices present when they
// serve it and with its own devices otherwise. Nothing changes when no system type fits.
void ReselectSystemType();

// The stored copy of the last applied model preset (Machine\PartialSettings, five pieces).
std::string ReadStoredPresetText();
bool StoreStoredPresetText(const std::string& text);
