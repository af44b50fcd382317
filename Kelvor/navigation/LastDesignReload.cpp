#include "Kelvor/navigation/LastDesignReload.h"

#include <memory>

#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr int kAutomaticMode = 0;     // the open mode of the start-up selection
constexpr int kDeselectedReason = 1;  // the settings change of a deselected design

void Log(LONG level, const char* format, const std::string& text) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text.c_str());
}

void NotifySettingsChanged(const SLastDesignReloadServices& services, int reason) {
  if (services.m_notifySettingsChanged) services.m_notifySettingsChanged(reason);
}

// No design to guide on: deselected, terrain recording off, and the devices told of the
// coverage target as with every change of the design.
void DeselectGoneDesign(const SLastDesignReloadServices& services) {
  NotifySettingsChanged(services, kDeselectedReason);
  DeselectDesign(1);
  unsigned target = 0;
  if (const CRegistry* registry = GetRegistry(); registry && registry->GetCoverageRegKey()) {
    CKelvorRegKey* coverage = registry->GetCoverageRegKey();
    coverage->SetBool(regid::Coverage::TerrainRecordingOnStatus, false, eLogIfChanged);
    target = coverage->GetUShort(regid::Coverage::CoverageTargetKZQ);
  }
  using CChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  (new CMessage<CChange>(
       std::make_shared<const CChange>(CChange{static_cast<EDeviceConfigurationChangeEvent>(1), target})))
      ->Publish();
}

}  // namespace

ELastDesignReload ReloadLastDesign(const SLastDesignReloadServices& services) {
  const std::string folderName = GetDesignFolderName(true);
  if (folderName.empty()) return ELastDesignReload::eNoLastDesign;
  const std::string folder = GetRootFolder() + "\\" + folderName;
  const std::string file = FindDesignFile(folder, true, false, 0, 0);
  if (file.empty()) {
    Log(eTraceInfo, "Automatic design selection: %s holds no design - deselected", folder);
    DeselectGoneDesign(services);
    return ELastDesignReload::eDesignGone;
  }
  // The last design is recorded again once this one has loaded (and at shutdown); until then it
  // names none, as with every design being handed over.
  if (const CRegistry* registry = GetRegistry(); registry && registry->GetLastDesignRegKey())
    registry->GetLastDesignRegKey()->SetString(regid::LastDesign::File, std::string(), eLogIfChanged);
  NotifySettingsChanged(services, kAutomaticMode);
  const std::string path = folder + "\\" + file;
  Log(eTraceInfo, "Automatic design selection: loading %s", path);
  PublishDesignFileDetails(path, kAutomaticMode);
  return ELastDesignReload::eLoadRequested;
}
