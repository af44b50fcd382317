#include "Kelvor/app/BuildStamp.h"

#ifndef QUENRIX_BUILD_BRANCH
#error "the build sets QUENRIX_BUILD_BRANCH"
#endif

std::string GetBuildBranchStamp() { return QUENRIX_BUILD_BRANCH; }
