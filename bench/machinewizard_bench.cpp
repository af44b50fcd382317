// The machine configuration wizard: Finish's commit of a grader's full configuration with a model
// preset of 500 keys (every key a machine setting the schema declares, inside its range; the
// counter "committed" is 1 when every commit stored all of it), and a page change on the headless
// screen (a page dialog opened, painted and closed).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/MachineConfigurationDialogs.h"
#include "Kelvor/wizard/MachineConfigurationWizard.h"
#include "Kelvor/wizard/testing/MachineWizardResources.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "settings/RegEntry.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"

namespace {

// "<regkey>" elements for up to `count` byte and double settings of the Machine section, each at
// its minimum.
void PresetKeys(CKelvorRegKey* key, const std::string& path, int* count, std::vector<std::string>* keys) {
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (CRegEntryBase* entry : entries) {
    if (*count <= 0 || !entry->GetName()) break;
    const std::string name = path + "\\" + entry->GetName();
    std::ostringstream element;
    if (auto* e = dynamic_cast<CRegEntry<BYTE>*>(entry))
      element << "<regkey name=\"" << name << "\" type=\"uint8\">" << static_cast<int>(e->GetMin()) << "</regkey>";
    else if (auto* d = dynamic_cast<CRegEntry<double>*>(entry))
      element << "<regkey name=\"" << name << "\" type=\"double\">" << d->GetMin() << "</regkey>";
    else
      continue;
    keys->push_back(element.str());
    --*count;
  }
  for (CKelvorRegKey* child : key->GetChildren())
    if (*count > 0 && !child->IsAnonymous() && child->GetName())
      PresetKeys(child, path + "\\" + child->GetName(), count, keys);
}

void BM_CommitWithA500KeyPreset(benchmark::State& state) {
  CMachineTestRegistry registry(24);
  const std::string previousRoot = host::GetSystemRoot();
  host::SetSystemRoot(registry.Folder());
  SetRootFolder("\\Kelvor");
  std::filesystem::create_directories(host::MapPath(GetRootFolder()));
  int wanted = 500;
  std::vector<std::string> keys;
  PresetKeys(GetRegistry()->GetMachineRegKey(), "Machine", &wanted, &keys);
  // The keys repeat when the section declares fewer than 500 of these.
  std::string body;
  for (size_t i = 0; !keys.empty() && i < 500; ++i) body += keys[i % keys.size()];
  std::ofstream(host::MapPath(GetRootFolder()) + "/bench.psf")
      << "<?xml version=\"1.0\"?><partialsettings><category type=\"ZAZ Model\"><machine type=\"grader\" "
         "reference=\"B\"><displayname language=\"eng\">Bench</displayname>"
      << body << "</machine></category></partialsettings>";
  wizard::testing::CRecordingMenuServices services;
  SMachineWizardFacts facts;
  facts.m_bDeveloperMode = true;
  CMachineConfigurationWizard wizard(services, facts);
  wizard.Run();
  wizard.LoadMachinePresets(24);
  wizard.m_nSelectedModel = 0;
  int commits = 0, succeeded = 0;
  for (auto _ : state) {
    succeeded += wizard.ApplyWizardResult() ? 1 : 0;
    ++commits;
  }
  state.counters["keys"] = static_cast<double>(wizard.GetSelectedModel()->m_pMachine->m_registryValues.size());
  state.counters["committed"] = succeeded == commits ? 1 : 0;
  host::SetSystemRoot(previousRoot);
}
BENCHMARK(BM_CommitWithA500KeyPreset)->Unit(benchmark::kMillisecond);

void BM_PageChangePainted(benchmark::State& state) {
  CMachineTestRegistry registry(24);
  ui::testing::CToolkitScreen screen(2);
  wizard::testing::CMachineWizardResources resources;
  wizard::testing::CRecordingMenuServices services;
  CMachineConfigurationWizard wizard(services);
  wizard.Run();
  int index = 1;
  for (auto _ : state) {
    CMachineConfigurationPageDialog page(wizard, index, nullptr);
    ui::testing::CInsideModalLoop inside([&page] {
      ui::testing::CModalScript::Paint();
      page.GetDialogSheet().EndDialog(IDCANCEL);
    });
    benchmark::DoNotOptimize(page.DoModal());
    index = index == 1 ? 13 : 1;
  }
}
BENCHMARK(BM_PageChangePainted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
