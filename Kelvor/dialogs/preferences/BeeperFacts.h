#pragma once
// What the grade program's machine gives the beeper options: which sound events it has and what
// the grade events call the tool.

#include "ShellLib/dialogs/BeeperDialog.h"

namespace preferences {

SBeeperFacts ReadBeeperFacts();

}  // namespace preferences
