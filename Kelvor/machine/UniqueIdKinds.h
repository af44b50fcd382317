#pragma once
// Unique-id kinds: the small number that says what a device is, whatever its mounting. Their
// display names, the recognition of a CAN device's kind from its J1939 NAME, the display name of
// a device entry, and the connection record shown for a configured device without a handler.

#include <cstdint>
#include <string>

#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "settings/DeviceSet.h"

constexpr int kUnknownUniqueIdKind = 95;

// The name of a kind; the device code picks the side suffix of kind 4.
std::string GetUniqueIdName(int uniqueIdKind, int deviceCode);
std::string GetDeviceEntryName(const CDeviceEntry& entry);
// The kind of a device heard on the bus; address 255 = none.
int RecognizeUniqueIdKind(uint64_t name, int address);
CDeviceHandlerConnectionInfo MakeConnectionRecordForEntry(const CDeviceEntry& entry, bool notConnected);

// Brand texts: the default is the text given; a brand selection may replace it.
using CBrandTextSelector = std::string (*)(const std::string& defaultText);
void SetBrandTextSelector(CBrandTextSelector selector);
