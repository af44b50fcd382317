#include "Kelvor/app/TrainingSampleSite.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/training/TrainingSettings.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "ShellLib/MessageBoxDetails.h"
#include "host/file/FileSystem.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace training {
namespace {

// Each sample folder also gets the site plan, as the folder's background plan.
constexpr const char* kSitePlanFile = "sample-site.dxf";
constexpr const char* kBackgroundPlanName = "background.dxf";

const SEmbeddedFile* FindEmbedded(const char* name) {
  for (unsigned i = 0; i < kTrainingSampleSiteFilesCount; ++i)
    if (std::strcmp(kTrainingSampleSiteFiles[i].m_pszName, name) == 0) return &kTrainingSampleSiteFiles[i];
  return nullptr;
}

// The first design folder below the root that holds a design, or empty.
std::string FindFolderWithDesign(const std::string& root) {
  std::vector<std::string> folders;
  ListSubfolders(root, folders, nullptr);
  for (const std::string& folder : folders)
    if (!FindDesignFile(root + "\\" + folder, true, false, 0, 0).empty()) return folder;
  return {};
}

// Writes the embedded file under the name unless something is there already.
bool WriteUnlessPresent(const SEmbeddedFile& file, const std::string& path) {
  if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    AppLog(eTraceWarning, "Training sample site: %s is there already - kept", path.c_str());
    return true;
  }
  if (host::WriteFileSafely(path, file.m_pBytes, file.m_nSize)) return true;
  AppLog(eTraceError, "Training sample site: %s could not be written", path.c_str());
  return false;
}

// The machine's reference point (the left blade tip) on the point, which is on the design's
// surface; the generator raises it by the antenna height. The point is also the training start
// point, where the machine stands from the first step of every later start.
void StandOn(const C3DCoord& point) {
  WriteTrainingStartPoint(point);
  (new CMessage<CTrainingModeJumpPosition>(std::make_shared<const CTrainingModeJumpPosition>(point, 0)))->Publish();
}

// Whether the training machine stands anywhere: a place to stand is kept as the start point.
bool IsTrainingMachinePlaced() {
  const C3DCoord start = ReadTrainingStartPoint();
  return start.x != kNoValue && start.y != kNoValue;
}

// Recorded as a design that was in use when the program last ended: its path and its folder's
// listing. The start-up design check finds its files unchanged and the automatic design selection
// loads it, on this start and on every later one.
void RecordAsLastDesign(const std::string& path) {
  if (CKelvorRegKey* lastDesign = GetLastDesignRegKey()) {
    std::string listing;
    if (!ListDesignFolderFiles(path, &listing)) listing.clear();
    lastDesign->SetString(regid::LastDesign::File, path, eLogIfChanged);
    lastDesign->SetString(regid::LastDesign::FilesDateSize, listing, eLogIfChanged);
  }
}

}  // namespace

std::string PlaceTrainingSampleSite(const std::string& root) {
  const std::string taken = FindFolderWithDesign(root);
  if (!taken.empty()) {
    AppLog(eTraceInfo, "Training sample site: design folder %s holds a design - sample site not placed", taken.c_str());
    return {};
  }
  const SEmbeddedFile* plan = FindEmbedded(kSitePlanFile);
  std::string planePath;
  for (const SSampleDesign& design : kSampleDesigns) {
    const SEmbeddedFile* file = FindEmbedded(design.m_pszFile);
    const std::string folder = root + "\\" + design.m_pszFolder;
    const std::string path = folder + "\\" + design.m_pszFile;
    if (file == nullptr || plan == nullptr || !CreateFolderPath(folder) || !WriteUnlessPresent(*file, path) ||
        !WriteUnlessPresent(*plan, folder + "\\" + kBackgroundPlanName)) {
      AppLog(eTraceError, "Training sample site: design folder %s not placed", folder.c_str());
      continue;
    }
    AppLog(eTraceInfo, "Training sample site: design placed in %s", folder.c_str());
    if (planePath.empty()) planePath = path;
  }
  return planePath;
}

void StartOnTrainingDesign(const std::string& designPath) {
  // The start-up design check finds the design recorded as the last design, with no file
  // signature to compare, and passes: it never deselects the design loaded here.
  if (CKelvorRegKey* lastDesign = GetLastDesignRegKey()) {
    lastDesign->SetString(regid::LastDesign::File, designPath, eLogIfChanged);
    lastDesign->SetString(regid::LastDesign::FilesDateSize, std::string(), eLogIfChanged);
  }
  AppLog(eTraceInfo, "Training sample site: starting on %s", designPath.c_str());
  PublishDesignFileDetails(designPath, 0);
}

bool StartOnTrainingSamplePlane(const std::string& planePath) {
  const std::unique_ptr<CPlaneDesign> plane = ReadYVQDesign(planePath);
  if (plane == nullptr || plane->m_dOriginElevation == kNoValue) {
    AppLog(eTraceError, "Training sample site: %s is no plane to start on", planePath.c_str());
    return false;
  }
  RecordAsLastDesign(planePath);
  AppLog(eTraceInfo, "Training sample site: starting on %s", planePath.c_str());
  StandOn({plane->m_dOriginEasting, plane->m_dOriginNorthing, plane->m_dOriginElevation});
  return true;
}

std::string StartOnOwnTrainingDesign(const std::string& root) {
  if (IsTrainingMachinePlaced()) return {};
  const CKelvorRegKey* lastDesign = GetLastDesignRegKey();
  if (lastDesign && !lastDesign->GetString(regid::LastDesign::File).empty()) return {};
  const std::string folder = FindFolderWithDesign(root);
  if (folder.empty()) return {};
  const std::string path = root + "\\" + folder + "\\" + FindDesignFile(root + "\\" + folder, true, false, 0, 0);
  // The automatic design selection at the end of start-up loads it; the machine stands on it
  // once it has loaded.
  RecordAsLastDesign(path);
  AppLog(eTraceInfo, "Training: starting on %s", path.c_str());
  return path;
}

bool PlaceOnTrainingDesign(const std::string& root, const std::string& designPath, const C3DCoord& referencePoint) {
  const bool known = referencePoint.x != kNoValue && referencePoint.y != kNoValue && referencePoint.z != kNoValue;
  for (const SSampleDesign& design : kSampleDesigns) {
    // Program paths name their components case-insensitively.
    const std::string path = root + "\\" + design.m_pszFolder + "\\" + design.m_pszFile;
    if (!known || strcasecmp(path.c_str(), designPath.c_str()) != 0) continue;
    AppLog(eTraceInfo, "Training sample site: the machine stands on %s at %.3f %.3f %.3f", designPath.c_str(),
           referencePoint.x, referencePoint.y, referencePoint.z);
    StandOn(referencePoint);
    return true;
  }
  // An operator's own design places a machine that stands nowhere yet; one that stands somewhere
  // stays there, as the operator drove it.
  if (IsTrainingMachinePlaced()) return false;
  if (!known) {
    AppLog(eTraceWarning, "Training: %s gives no reference point - the machine stands nowhere", designPath.c_str());
    PublishMessageBoxDetails("Training Mode", "This design gives the training machine no place to stand.",
                             "Choose a surface or road design to put the machine on it.", 0, false, false);
    return false;
  }
  AppLog(eTraceInfo, "Training: the machine stands on %s at %.3f %.3f %.3f", designPath.c_str(), referencePoint.x,
         referencePoint.y, referencePoint.z);
  StandOn(referencePoint);
  return true;
}

}  // namespace training
