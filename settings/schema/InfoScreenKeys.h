#pragma once
// The information lines of the run-screen views and of the two information screens: each line
// is an integer store key "Display.Infoscreens.<screen>.Line<n>" holding the number of the
// information item it shows (0 to 70).

#include <memory>
#include <vector>

#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/SchemaRow.h"

// The screens in the order of their groups.
enum EInfoScreen : int {
  eInfoScreenPlanView = 0,
  eInfoScreenCrossSectionView = 1,
  eInfoScreenProfileView = 2,
  eInfoScreenSplitView = 3,
  eInfoScreenLevelView = 4,
  eInfoScreenInfo1 = 5,
  eInfoScreenInfo2 = 6,
  eInfoScreenCount = 7,
};

// One group per screen, one handle per line (line 1 first).
using InfoScreenLineKeyGroups = std::vector<std::vector<store::CKeyID<int>>>;

// Declares (or re-binds) the 45 line keys with their defaults and rebuilds the groups. The
// defaults of Info1 lines 1 to 5 depend on whether the mast mounting location is 4.
void DeclareInfoScreenKeys(CSectionBuildContext& context, store::CAppSettings& store = store::GetAppSettings());

// The groups of the latest declaration (empty before the first). A rebuild publishes a new list
// and leaves the one a reader holds as it was.
std::shared_ptr<const InfoScreenLineKeyGroups> InfoScreenLineKeys();

// The key of one line (group by EInfoScreen, line from 0); an unbound handle, which reads 0,
// for a position that does not exist.
store::CKeyID<int> GetInfoScreenLineKey(int screen, int line);
