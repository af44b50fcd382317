#pragma once
// Whether the site network can be reached: the total station's site-network agent is given to the
// station only when the site network's proxy library lies in the program's own folder (under the
// file name the host gives the library, as LoadLibrary looks for it there). Only the file's
// presence is looked at; nothing is loaded from it. Both paving sensor sets ask this.

#include <string>

namespace kavren {

inline constexpr const char* kSiteNetworkProxyLibrary = "quenrixqyxcontainerps.dll";

// The folder the running program lies in; empty when it cannot be told.
std::string GetProgramFolder();

// Whether the proxy library lies in the folder.
bool HasSiteNetworkProxyLibrary(const std::string& folder);

}  // namespace kavren
