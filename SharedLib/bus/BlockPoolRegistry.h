#pragma once
// The block pool registry: every fixed-size block pool of the process, in the order the pools
// were made. Pools enter it from their constructors (most from the static initialisers of the
// message pools, before the program's entry point) and never leave it; the memory report walks
// it. Filled before the program runs and only read afterwards, so readers take no lock.

#include <vector>

class CFixedBlockPool;

// Made on the first call and freed at program exit (the list only; the pools stay).
const std::vector<CFixedBlockPool*>& GetBlockPoolRegistry();
