#pragma once
// The branch this build was made from, stamped in by the build (QUENRIX_BUILD_BRANCH); a build
// made outside the release process names its own branch.

#include <string>

std::string GetBuildBranchStamp();
