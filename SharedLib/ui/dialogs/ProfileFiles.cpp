/*
 * Builds, checks and lists the names and paths of profile files, and holds the process-wide set of
 * dialog services. Names and files meet in one folder: the path functions join a name to it, and
 * the listing functions strip the name back out of what they find there. The path functions do not
 * check the name, so a typed one must pass IsAcceptableProfileName before it is used for a path.
 * The services sit behind one mutex and are handed out as copies.
 */
#include "SharedLib/ui/dialogs/ProfileFiles.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"

namespace {

constexpr const char* kExtension = ".profile";

// A function-local static is built on first use, so code that runs during static initialisation of
// another file can already take the lock.
std::mutex& ServicesLock() {
  static std::mutex lock;
  return lock;
}

CProfileDialogServices& Services() {
  static CProfileDialogServices services;
  return services;
}

}  // namespace

CProfileDialogServices SetProfileDialogServices(CProfileDialogServices services) {
  std::lock_guard<std::mutex> hold(ServicesLock());
  return std::exchange(Services(), std::move(services));
}

CProfileDialogServices GetProfileDialogServices() {
  std::lock_guard<std::mutex> hold(ServicesLock());
  // Returns a copy made under the lock, so callers run the functions with the lock released, and a
  // later replacement does not change what they hold.
  return Services();
}

std::string GetProfileFolder() { return GetRootFolder() + "\\.Profile"; }

std::string GetProfileFileName(const std::string& name) { return GetProfileFolder() + "\\" + name + kExtension; }

std::string TrimProfileName(const std::string& name) {
  const char* blanks = " \t\r\n";
  const size_t first = name.find_first_not_of(blanks);
  // An all-blank name must leave here: both searches would give npos and the length below would be
  // meaningless.
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(blanks) - first + 1);
}

bool IsAcceptableProfileName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  // The unsigned type matters: as signed char, bytes from 0x80 up would be negative and fail the
  // control character test.
  for (const unsigned char c : name)
    if (c < 0x20 || std::string("\\/:<>\"|*?").find(static_cast<char>(c)) != std::string::npos) return false;
  return true;
}

bool ProfileFileExists(const std::string& name) {
  const std::string folder = GetProfileFolder();
  const DWORD folderAttributes = GetFileAttributes(folder.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
  // before that bit means anything.
  if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Cannot find the directory %s, error code %d",
                       folder.c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  const std::string file = GetProfileFileName(name);
  const DWORD attributes = GetFileAttributes(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "The file \"%s\" does not exists, error code %d",
                       file.c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

std::string ProposeProfileName(const std::string& prefix) {
  std::vector<std::string> names;
  FindAndAppendFiles(GetProfileFolder(), prefix + "*" + kExtension, names);
  int highest = 0;
  for (const std::string& name : names) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;  // another letter case
    int number = 0;
    // Skips the leading non-digits and reads decimal: "Profile 07.profile" gives 7, while "Profile
    // Draft.profile" has no number and leaves the maximum alone.
    if (std::sscanf(name.c_str(), "%*[^0-9]%d\n", &number) == 1) highest = std::max(highest, number);
  }
  char text[300];
  // At least two digits: 7 becomes "08", 99 becomes "100".
  std::snprintf(text, sizeof text, "%s %02d", prefix.c_str(), highest + 1);
  return text;
}

std::vector<std::string> ListProfileNames() {
  std::vector<std::string> files;
  FindAndAppendFiles(GetProfileFolder(), std::string("*") + kExtension, files);
  std::vector<std::string> names;
  const size_t extension = std::string(kExtension).size();
  for (const std::string& file : files) {
    // A file called just ".profile" would give an empty name.
    if (file.size() <= extension) continue;
    const std::string name = file.substr(0, file.size() - extension);
    if (IsAcceptableProfileName(name)) names.push_back(name);
  }
  return names;
}
