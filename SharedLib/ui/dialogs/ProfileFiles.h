#pragma once
// The 2D excavator profiles' files: one file per profile, "<name>.profile" in the profile folder
// below the program's root folder. A profile name comes from the operator (or a file name), so
// it is accepted only when it names a file inside that folder: no folder separators, no "..", no
// drive colon and no character that file names may not hold.

#include <string>
#include <vector>

// Root + "\.Profile".
std::string GetProfileFolder();
// Folder + "\" + name + ".profile".
std::string GetProfileFileName(const std::string& name);
// The name with white space trimmed at both ends.
std::string TrimProfileName(const std::string& name);
// False for an empty name and for one that could leave the profile folder or is no file name.
bool IsAcceptableProfileName(const std::string& name);
// The profile's file exists (and is not a folder); logs why not.
bool ProfileFileExists(const std::string& name);
// "<prefix> NN": one more than the highest number of the folder's "<prefix>*.profile" files whose
// names begin with the prefix exactly (case counts), 01 when there are none.
std::string ProposeProfileName(const std::string& prefix);
// The profile names of the folder's "*.profile" files, in listing order: each file name without
// its extension, only those that are acceptable profile names.
std::vector<std::string> ListProfileNames();
