/*
 * Writes the built-in sample road below a data root that holds no design and hands back the path
 * of its design file. The root is searched before any folder is made, so a road placed at an
 * earlier start is itself found and ends the call. Paths are program paths joined with
 * backslashes. An empty result means that the root already held a design or that a step failed.
 */
#include "Kavren/simulation/SampleSite.h"

#include <cstring>
#include <vector>

#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"

namespace kavren::simulation {
namespace {

// The path is the only argument, so each format holds exactly one %s.
void Log(int level, const char* format, const std::string& path) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), static_cast<ETraceLevel>(level)}, format, path.c_str());
}

const SEmbeddedFile* FindEmbedded(const char* name) {
  for (unsigned i = 0; i < kPavingSampleSiteFilesCount; ++i)
    if (std::strcmp(kPavingSampleSiteFiles[i].m_pszName, name) == 0) return &kPavingSampleSiteFiles[i];
  return nullptr;
}

bool FolderHoldsDesignFile(const std::string& folder) {
  for (const char* pattern : {"\\*.jxd", "\\*.jxl"}) {
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((folder + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    bool found = false;
    do {
      // A folder whose name ends in .jxd does not count: the search goes on until a plain file
      // matches or the matches run out.
      found = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    } while (!found && FindNextFile(find, &data));
    FindClose(find);
    if (found) return true;
  }
  return false;
}

}  // namespace

bool HoldsDesign(const std::string& root) {
  if (FolderHoldsDesignFile(root)) return true;
  std::vector<std::string> folders;
  ListSubfolders(root, folders, nullptr);
  for (const std::string& folder : folders)
    if (FolderHoldsDesignFile(root + "\\" + folder)) return true;
  return false;
}

std::string PlaceSampleSite(const std::string& root) {
  if (HoldsDesign(root)) {
    Log(eTraceInfo, "Sample site: %s holds a design - sample site not placed", root);
    return {};
  }
  const std::string folder = root + "\\" + kSampleRoadFolder;
  if (!CreateFolderPath(folder)) {
    Log(eTraceError, "Sample site: folder %s could not be made", folder);
    return {};
  }
  for (const char* name : {kSampleRoadDesign, kSampleRoadLinework}) {
    const SEmbeddedFile* file = FindEmbedded(name);
    const std::string path = folder + "\\" + name;
    if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      Log(eTraceWarning, "Sample site: %s is there already - kept", path);
      continue;
    }
    // A name that is not in the embedded table is reported in the same way as a failed write.
    if (file == nullptr || !host::WriteFileSafely(path, file->m_pBytes, file->m_nSize)) {
      Log(eTraceError, "Sample site: %s could not be written", path);
      return {};
    }
  }
  Log(eTraceInfo, "Sample site: road placed in %s", folder);
  return folder + "\\" + kSampleRoadDesign;
}

}  // namespace kavren::simulation
