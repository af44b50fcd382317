#pragma once
// The settings version of this release, kept as "Version" below "Common" (REG_BINARY, 4 bytes,
// little-endian). The schema gives the entry this default; the settings upgrade
// (settings/upgrade/RegistryUpgrader.h) brings an older tree up to it.

#include "host/win/WinTypes.h"

constexpr DWORD CurrentRegistryVersion = 25210;
