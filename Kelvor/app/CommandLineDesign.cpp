/*
 * Turns the design folder named at start-up into registry entries that the later reload of the
 * last design picks up; nothing is loaded here. The folder is searched and the file's kind checked
 * before anything is written, so a design that is ignored leaves the registry as it was. After
 * that come the 3D line reset, the last-design record and the side slope, each skipped when its
 * registry key is not available.
 */
#include "Kelvor/app/CommandLineDesign.h"

#include "Kelvor/app/AppLog.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/DesignStorage.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

ECommandLineDesign AutoLoadCommandLineDesign(CRegistry& registry, const std::string& folderName,
                                             const std::string& surface) {
  if (folderName.empty()) return ECommandLineDesign::eNoneNamed;
  const std::string folder = GetDesignStorageFolder() + "\\" + folderName;
  const std::string file = FindDesignFile(folder, true, false, 0, 0);
  if (file.empty()) {
    AppLog(eTraceError, "No design file found in %s ... /design ignored", folder.c_str());
    return ECommandLineDesign::eNoFile;
  }
  std::string path = folder + "\\" + file;
  if (DesignKindFromFileName(path) == eDesignKindNone) {
    AppLog(eTraceFatal, "Couldn't resolve design file type of %s ... /design ignored", path.c_str());
    return ECommandLineDesign::eUnresolved;
  }
  // A new design starts without the 3D line chosen on the last one. The empty file listing lets
  // the start-up design check pass, so the reload loads the design named here.
  if (CKelvorRegKey* online = registry.GetOnlineGuidanceRegKey()) {
    online->SetDouble(regid::OnlineGuidance::X3DLineExtensionA, 0, eLogIfChanged);
    online->SetDouble(regid::OnlineGuidance::X3DLineExtensionB, 0, eLogIfChanged);
    // The extensions go back to 0 but the selected point to kNoValue, because 0 could be a real
    // coordinate.
    online->SetDouble(regid::OnlineGuidance::X3DLineSelectX, kNoValue, eLogIfChanged);
    online->SetDouble(regid::OnlineGuidance::X3DLineSelectY, kNoValue, eLogIfChanged);
  }
  if (CKelvorRegKey* lastDesign = registry.GetLastDesignRegKey()) {
    lastDesign->SetString(regid::LastDesign::File, path, eLogIfChanged);
    lastDesign->SetString(regid::LastDesign::FilesDateSize, std::string(), eLogIfChanged);
  }
  if (CKelvorRegKey* roading = registry.GetRoadingEngineRegKey()) {
    // The comparison is exact, including letter case: "cut" stores 0, "fill" stores 1, while "Cut"
    // or an empty text keeps the slope already stored.
    if (surface == "cut") roading->SetByte(regid::RoadingEngine::SideSlope, 0, eLogIfChanged);
    if (surface == "fill") roading->SetByte(regid::RoadingEngine::SideSlope, 1, eLogIfChanged);
  }
  AppLog(eTraceInfo, "Auto loading design file %s", path.c_str());
  return ECommandLineDesign::eRecorded;
}
