#include "SharedLib/bus/BlockPoolRegistry.h"

#include "SharedLib/bus/FixedBlockPool.h"

const std::vector<CFixedBlockPool*>& GetBlockPoolRegistry() { return GetPoolList(); }
