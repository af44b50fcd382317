#pragma once
// Windows paths on the system root.
//
// The program names files the Windows way ("\JXData\Designs\a.dxf", "X:\_Storage Card\Log"),
// and Windows finds them whatever their case. MapPath turns such a path into a host path below
// the system root, resolving each existing component case-insensitively on the case-sensitive
// disk; the file calls (File.h, FileSystem.h, FindFile.h) all map their names through it.

#include <string>

namespace host {

// "\A\B", "/A/B" and "X:\A\B" (any drive letter) become GetSystemRoot() + "/A/B"; a relative path
// stays relative to the current directory. Either slash separates. "." and ".." are applied
// lexically and never climb above the root. Each existing component takes its spelling on disk:
// the exact name when it exists, else the first name in byte order that equals it ignoring ASCII
// case. Components that do not exist keep the given spelling, so a create makes them as written.
std::string MapPath(const std::string& windowsPath);

// The same, also giving the last component as written (after "." and ".." are applied; empty
// when the path names the root). A rename uses it to change only the case of a name.
std::string MapPath(const std::string& windowsPath, std::string* givenLastName);

// For a file name or relative path taken from outside input (the office link, a web request):
// joins it below the Windows folder `folder` and gives the Windows path in *result. Refuses
// (false, last error ERROR_INVALID_NAME or ERROR_ACCESS_DENIED) anything that would leave the
// folder: an absolute path, a drive letter or other colon, a ".." component, a NUL byte, an empty
// name, and a symbolic link inside the folder that points outside it.
bool ConfinePath(const std::string& folder, const std::string& untrusted, std::string* result);

// The same for a host folder; *result is the host path (existing components resolved as by
// MapPath).
bool ConfineHostPath(const std::string& hostFolder, const std::string& untrusted, std::string* result);

// The entry of host folder `folder` that Windows would find for `name`: `name` itself when it
// exists, else the first entry in byte order equal to it ignoring ASCII case. *found tells whether
// any exists; when none does, `name` comes back unchanged.
std::string ResolveEntryName(const std::string& folder, const std::string& name, bool* found);

// True when two names are equal ignoring ASCII case.
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

// Appends a component to a host path with one slash between.
std::string JoinHostPath(const std::string& folder, const std::string& name);

}  // namespace host
