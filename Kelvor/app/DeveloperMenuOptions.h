#pragma once
// The developer menu's commands that are in this build, by their menu command numbers: 14 opens
// the memory and lock test. The configuration menu's developer page runs them; while that menu is
// not in the build, the configuration-menu request offers them itself when the developer menu is
// enabled. UI thread only.

#include <functional>
#include <string>

class CWnd;

constexpr int kDeveloperMenuCheckAvailableMemory = 14;

// Runs the command; false, logged, when it is not in this build.
bool RunDeveloperMenuOption(int command, CWnd* parent);

// A box's answer (1 OK) for its title, text and what-to-do line.
using CDeveloperMenuBox = std::function<int(const std::string&, const std::string&, const std::string&)>;

// The configuration-menu request without the configuration menu: with the developer menu enabled
// a box offers the memory test and OK opens it. False, with nothing shown, while the developer
// menu is closed.
bool OfferDeveloperMenuOptions(bool developerMenuEnabled, CWnd* parent, const CDeveloperMenuBox& ask);
