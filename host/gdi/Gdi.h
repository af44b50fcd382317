#pragma once
// The whole drawing interface, for callers that use most of it.

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"
#include "host/gdi/GdiTypes.h"
#include "host/gdi/Region.h"
#include "host/gdi/Screen.h"
#include "host/gdi/SysColor.h"
