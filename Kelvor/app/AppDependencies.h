#pragma once
// What the application object takes from the registry object (its section keys and entry ids),
// the machine object and configuration-file restore.
#include "Kelvor/app/PendingStubs.h"
