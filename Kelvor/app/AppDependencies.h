#pragma once
// What the application object takes from the registry object (its section keys and entry ids),
// the machine object and configuration-file restore.

#include "Kelvor/machine/Machine.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "settings/access/ConfigurationFile.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"
#include "settings/schema/SensorSections.h"
