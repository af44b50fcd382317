#pragma once
// Short names for CAN senders and messages, shown with every buffered frame: device names found
// through the J1939 NAME a device announces in its address claim, and message names found
// through the whole CAN identifier for frames whose sender has no claimed address.

#include <cstdint>
#include <map>
#include <string>

struct CCANNameKey {
  uint32_t identifier = 0;  // a message name's CAN identifier; 0 for a device name
  uint8_t industryGroup = 0;
  uint8_t function = 0;
  uint8_t functionInstance = 0;
  uint16_t manufacturer = 0;

  // Message keys sort before device keys; messages by identifier, devices by manufacturer,
  // industry group, function and function instance.
  bool operator<(const CCANNameKey& other) const;
  bool operator==(const CCANNameKey& other) const = default;

  // The device key of a J1939 NAME (the 8 address-claim data bytes read little-endian); the
  // identity number, ECU instance and vehicle-system fields take no part.
  static CCANNameKey FromName(uint64_t name);
  static CCANNameKey Message(uint32_t identifier);
};

struct CCANNameRecord {
  CCANNameKey key;
  bool excluded = false;  // received frames with this name are not buffered (the viewer's choice)
  std::string name;
};

// Records stay where they are for the table's lifetime, so frames may point at them.
using CCANNameMap = std::map<CCANNameKey, CCANNameRecord>;

class CCANNameTable {
 public:
  // Loads the shipped device and message names.
  CCANNameTable();

  const CCANNameRecord* FindDevice(uint64_t j1939Name) const;
  const CCANNameRecord* FindMessage(uint32_t identifier) const;
  // The display's own record ("Display").
  const CCANNameRecord* GetOwn() const { return m_pOwn; }
  // Excludes (or includes again) every frame named `name`; false when no record has that name.
  bool SetExcluded(const std::string& name, bool excluded);
  void ResetExclusions();

  const CCANNameMap& Devices() const { return m_devices; }
  const CCANNameMap& Messages() const { return m_messages; }

 private:
  CCANNameMap m_devices;
  CCANNameMap m_messages;
  const CCANNameRecord* m_pOwn = nullptr;
};
