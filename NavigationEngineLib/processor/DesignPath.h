#pragma once
// Design paths come from outside input (a load request, the stored "LoadedFile"), so the
// processor opens one only below the program's data root: the path is taken apart as Windows
// would read it and accepted only when it names a file inside the root folder, with no ".."
// component and no link out of it.

#include <string>

// The accepted path (the root's own spelling, then the rest as given) in *confined; false when
// the path is empty or does not lie below the root.
bool ConfineDesignPath(const std::string& root, const std::string& path, std::string* confined);
