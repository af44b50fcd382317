#include "host/kernel/Library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <sstream>
#include <vector>

#include "host/kernel/HostLog.h"
#include "host/kernel/Process.h"
#include "host/kernel/detail/KernelObject.h"

namespace host {
namespace {

class CLibraryObject : public CKernelObject {
 public:
  explicit CLibraryObject(void* library) : m_library(library) {}
  ~CLibraryObject() override { dlclose(m_library); }
  int GetWaitFds(pollfd*) const override { return 0; }
  bool TryAcquire() override { return false; }  // a module is never signalled
  const char* GetKindName() const override { return "library"; }
  void* Library() const { return m_library; }

 private:
  void* m_library;
};

std::mutex g_foldersLock;
std::vector<std::string> g_folders;

std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> guard(g_foldersLock);
    folders = g_folders;
  }
  if (const char* env = getenv("QUENRIX_LIBDIR")) {
    std::stringstream list(env);
    for (std::string folder; std::getline(list, folder, ':');)
      if (!folder.empty()) folders.push_back(folder);
  }
  char exe[4096];
  if (GetModuleFileName(nullptr, exe, sizeof exe) > 0) {
    std::string path = exe;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) folders.push_back(path.substr(0, slash));
  }
  return folders;
}

void* Open(const std::string& name) {
  if (name.find('/') != std::string::npos) return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  std::string file = LibraryFileName(name);
  for (const std::string& folder : SearchFolders()) {
    std::string path = folder + "/" + file;
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    Log(ELogLevel::Debug, "LoadLibrary: %s", dlerror());
  }
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
  std::string base = name;
  if (base.size() > 4) {
    std::string ending = base.substr(base.size() - 4);
    for (char& c : ending) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ending == ".dll") base.resize(base.size() - 4);
  }
  if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0) base.resize(base.size() - 3);
  if (base.compare(0, 3, "lib") != 0) base = "lib" + base;
  return base + ".so";
}

void AddLibrarySearchFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_foldersLock);
  g_folders.push_back(folder);
}

}  // namespace host

HMODULE LoadLibrary(LPCSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* library = host::Open(lpLibFileName);
  if (!library) {
    host::Log(host::ELogLevel::Debug, "LoadLibrary(%s): %s", lpLibFileName, dlerror());
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return host::RegisterHandle(std::make_shared<host::CLibraryObject>(library));
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  auto library = host::LookupHandleAs<host::CLibraryObject>(hModule);
  if (!library) return nullptr;
  if (!lpProcName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(library->Library(), lpProcName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  if (!host::LookupHandleAs<host::CLibraryObject>(hLibModule)) return FALSE;
  return CloseHandle(hLibModule);
}
