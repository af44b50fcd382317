#pragma once
// Where the operator's designs are, and whether that storage is there: one rule for every place
// that lists, loads or asks for designs (the set-up menu's design list, the run screen's Design
// key), on a control box and in training mode alike.

#include <string>

// The folder whose sub-folders are the design folders: the program's data folder.
std::string GetDesignStorageFolder();

// The data card is present when the design storage folder is there as a folder.
bool IsStorageCardPresent();
