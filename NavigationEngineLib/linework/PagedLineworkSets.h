#pragma once
// A list of linework sets that several threads share: the list is made whole and then only read,
// and so is every set in it.

#include <memory>
#include <vector>

class CPagedLineworkEntities;

using CPagedLineworkSets = std::vector<std::shared_ptr<const CPagedLineworkEntities>>;
