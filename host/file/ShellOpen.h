#pragma once
// The shell's "open" verb: shows a file in the desktop's viewer for its kind (xdg-open, started
// without a shell, so that the path is one argument whatever it holds). Tests put a recorder in
// its place.

#include <functional>
#include <string>

namespace host {

// `path` is a program path (mapped onto the host disk). False when the viewer could not be
// started.
bool ShellOpenFile(const std::string& path);
// Replaces what ShellOpenFile does; an empty function puts the viewer back. For tests: the program
// keeps the viewer.
void SetShellOpenHandler(std::function<bool(const std::string& path)> handler);

}  // namespace host
