#pragma once
// The section declarers and entry identifiers of the schema that the registry object builds its
// sections from, and that its operations read.

#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/InfoScreenKeys.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"
#include "settings/schema/StoreKeyGroups.h"
