#pragma once
// Loading a shared library by the name the callers use for it.
//
// "vcand32", "vcand32.dll" and "VCAND32.DLL" all name libvcand32.so: the ".dll" ending goes, "lib"
// and ".so" come, the case stays as written apart from the ending. The library is looked for in
// the folders added here, then in those of $QUENRIX_LIBDIR (colon-separated), then beside the
// executable, then where the system looks. A name holding '/' is opened as the path it is.

#include <string>

#include "host/kernel/Handle.h"

using FARPROC = void (*)();

HMODULE LoadLibrary(LPCSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

namespace host {

std::string LibraryFileName(const std::string& name);
// For tests: the program adds no folder and keeps the search above.
void AddLibrarySearchFolder(const std::string& folder);

// Casts a looked-up entry point to its real type.
template <class F>
F GetProcAddressAs(HMODULE module, LPCSTR name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

}  // namespace host
