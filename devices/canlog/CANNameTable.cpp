/*
 * Resolves J1939 NAMEs and CAN identifiers to short display names. The constructor copies two
 * static row lists into two ordered maps that share one key type, in which a nonzero identifier
 * marks a message key and zero a device key. Lookups build such a key from the raw value and
 * return a pointer into the map, or null when nothing matches. After construction only the
 * exclusion flags change, and they change in place, so pointers handed out earlier see the new
 * setting.
 */
#include "devices/canlog/CANNameTable.h"

#include <tuple>

namespace {

// One device name with the four NAME fields that select it. The values must fit the widths
// FromName extracts (3, 11, 8 and 5 bits), or no NAME could ever match the row.
struct CDeviceRow {
  uint8_t industryGroup;
  uint16_t manufacturer;
  uint8_t function;
  uint8_t functionInstance;
  const char* name;
};

// Row order carries no meaning, since the map sorts by key: instance 4 of function 130 stands
// before instance 3 here. What matters is that the four numbers together are unique.
const CDeviceRow kDeviceRows[] = {
    {3, 139, 130, 0, "Display"},     {3, 139, 130, 1, "PX775-Dual"},    {3, 139, 130, 2, "PX775-Left"},
    {3, 139, 130, 4, "PX775-Right"}, {3, 139, 130, 3, "PX775-RightV1"}, {0, 69, 56, 0, "Radio"},
    {0, 69, 34, 0, "Radio*"},        {2, 69, 129, 0, "GX735"},          {2, 69, 129, 1, "GX735-Aux"},
    {2, 139, 129, 0, "GX785"},       {2, 139, 129, 1, "GX785-Aux"},     {2, 8, 129, 0, "K7W3"},
    {3, 33, 128, 0, "HMHCU"},        {3, 33, 140, 0, "HMIGC"},          {3, 139, 160, 0, "KJ2x5-L"},
    {3, 139, 160, 1, "KJ2x5-R"},     {3, 139, 160, 3, "KJ2x5-C"},       {3, 69, 160, 0, "KJ2x5-L*"},
    {3, 69, 160, 1, "KJ2x5-R*"},     {3, 69, 160, 3, "KJ2x5-C*"},       {3, 139, 136, 0, "KV755-0"},
    {3, 139, 136, 1, "KV755-1"},     {3, 139, 136, 2, "KV755-2"},       {3, 139, 136, 3, "KV755-3"},
    {3, 69, 136, 0, "KV755-0*"},     {3, 69, 136, 1, "KV755-1*"},       {3, 69, 136, 2, "KV755-2*"},
    {3, 69, 136, 3, "KV755-3*"},     {3, 69, 131, 0, "UW755-L"},        {3, 69, 131, 1, "UW755-R"},
    {3, 69, 129, 0, "VJ7xx-L"},      {3, 69, 129, 1, "VJ7xx-R"},        {3, 139, 142, 0, "WQ755-0"},
    {3, 139, 142, 1, "WQ755-1"},     {3, 139, 142, 2, "WQ755-2"},       {3, 139, 142, 3, "WQ755-3"},
    {3, 139, 143, 0, "ZB755-L"},     {3, 139, 143, 1, "ZB755-R"},       {3, 139, 144, 0, "NK255"},
};

struct CMessageRow {
  uint32_t identifier;
  const char* name;
};

// Identifiers must be unique and nonzero, but names may repeat: 0x11600020 and 0x020 are both
// "-KV655 Boom". Trailing spaces, as in "-FW RTS     ", belong to the name and count when
// SetExcluded compares it.
const CMessageRow kMessageRows[] = {
    {0x0B55555F, "-3D Lft Net"},  {0x155555C2, "-Zel Encoder"},  {0x15555B55, "-LED Disp"},
    {0x155555C4, "-PB83 Boom"},   {0x155C5555, "-Power Off"},    {0x155555C5, "-PB83 Stick"},
    {0x15555554, "-Fault Code"},  {0x155555C3, "-PB83 Bucket"},  {0x15555555, "-Blade Move"},
    {0x11600000, "-KV655 ???"},   {0x15555557, "-Mast Positn"},  {0x11600020, "-KV655 Boom"},
    {0x15555558, "-Broadcast P"}, {0x11600040, "-KV655 Stick"},  {0x15555559, "-Move 2 Elev"},
    {0x11600080, "-KV655 Buckt"}, {0x1555555C, "-Sonic Trace"},  {0x11600140, "-KV655 T.Bkt"},
    {0x1555555E, "-Pckt CAN Tx"}, {0x116000E0, "-KV655 DualA"},  {0x1555555F, "-3D Sensor"},
    {0x020, "-KV655 Boom"},       {0x15352515, "-Debug SRB-1"},  {0x040, "-KV655 Stick"},
    {0x15352516, "-Debug SRB-2"}, {0x080, "-KV655 Buckt"},       {0x15352517, "-Debug SRB-3"},
    {0x140, "-KV655 Tlt.Bkt"},    {0x15352518, "-Debug SCB"},    {0x0E0, "-KV655 Dual Ax"},
    {0x15352519, "-Debug UW"},    {0x13FFF065, "-N7:W3 SHEX"},   {0x155555A5, "-Dev. Laser"},
    {0x155555CF, "-KJSeries"},    {0x15555556, "-Cntrol Mode"},  {0x415050, "-FW Applicat"},
    {0x1555555A, "-Valve Calib"}, {0x4C4F41, "-FW Loader"},      {0x1555555B, "-Propr. Cmd"},
    {0x525453, "-FW RTS     "},   {0x096, "-KV855"},             {0x435453, "-FW CTS     "},
    {0x1555555D, "-KV83"},        {0x454F46, "-FW EOF     "},    {0x15555553, "-PB83 Status"},
    {0x425552, "-FW BurnFlsh"},   {0x155555C1, "-PB83 Calibr"},  {0x524550, "-FW Repeat"},
    {0x544152, "-FW Targ Rdy"},   {0x455241, "-FW Clr Flsh"},    {0x464C41, "-FW Flsh Cld"},
    {0x7EC, "-HZQVN"},            {0x028, "-HZQVN-Left"},        {0x030, "-HZQVN-Right"},
};

}  // namespace

// This must stay a strict ordering over the same fields that equality compares, because the maps
// treat two keys as one when neither is less than the other. A field left out here would merge
// rows that differ only in it.
bool CCANNameKey::operator<(const CCANNameKey& other) const {
  // When just one key has an identifier, that key is the lesser.
  if ((identifier != 0) != (other.identifier != 0)) return identifier != 0;
  // The device fields are ignored between two message keys; Message leaves them at zero.
  if (identifier != 0) return identifier < other.identifier;
  return std::tie(manufacturer, industryGroup, function, functionInstance) <
         std::tie(other.manufacturer, other.industryGroup, other.function, other.functionInstance);
}

// Each field is shifted down to bit 0 and masked to its width: group from bits 60-62, function
// from 40-47, function instance from 35-39, manufacturer from 21-31. For example,
// 0x3000820011600000 gives group 3, function 130, instance 0 and manufacturer 139, which is the
// "Display" row. The identifier stays 0, making this a device key.
CCANNameKey CCANNameKey::FromName(uint64_t name) {
  CCANNameKey key;
  key.industryGroup = static_cast<uint8_t>((name >> 60) & 0x7);
  key.function = static_cast<uint8_t>((name >> 40) & 0xFF);
  key.functionInstance = static_cast<uint8_t>((name >> 35) & 0x1F);
  key.manufacturer = static_cast<uint16_t>((name >> 21) & 0x7FF);
  return key;
}

CCANNameKey CCANNameKey::Message(uint32_t identifier) {
  CCANNameKey key;
  key.identifier = identifier;
  return key;
}

// Both maps are complete before m_pOwn is looked up. The pointer stays valid because std::map does
// not move its elements and nothing here erases any.
CCANNameTable::CCANNameTable() {
  for (const CDeviceRow& row : kDeviceRows) {
    CCANNameRecord record;
    record.key.industryGroup = row.industryGroup;
    record.key.manufacturer = row.manufacturer;
    record.key.function = row.function;
    record.key.functionInstance = row.functionInstance;
    record.name = row.name;
    m_devices.emplace(record.key, record);  // a duplicate key keeps the first row
  }
  for (const CMessageRow& row : kMessageRows) {
    CCANNameRecord record;
    record.key = CCANNameKey::Message(row.identifier);
    record.name = row.name;
    m_messages.emplace(record.key, record);
  }
  // These four values must match a row in kDeviceRows; if that row is renumbered, they have to
  // follow, or GetOwn returns null.
  CCANNameKey own;
  own.industryGroup = 3;
  own.manufacturer = 139;
  own.function = 130;
  own.functionInstance = 0;
  auto it = m_devices.find(own);
  m_pOwn = it == m_devices.end() ? nullptr : &it->second;
}

const CCANNameRecord* CCANNameTable::FindDevice(uint64_t j1939Name) const {
  auto it = m_devices.find(CCANNameKey::FromName(j1939Name));
  return it == m_devices.end() ? nullptr : &it->second;
}

const CCANNameRecord* CCANNameTable::FindMessage(uint32_t identifier) const {
  // Zero is the mark of a device key, so it cannot name a message.
  if (identifier == 0) return nullptr;
  auto it = m_messages.find(CCANNameKey::Message(identifier));
  return it == m_messages.end() ? nullptr : &it->second;
}

// Walks both maps to the end instead of stopping at the first match, since several identifiers can
// share a name: "-KV655 Boom" sets the flag on two records. The comparison is exact, including
// case and spaces.
bool CCANNameTable::SetExcluded(const std::string& name, bool excluded) {
  bool found = false;
  for (CCANNameMap* map : {&m_devices, &m_messages}) {
    for (auto& [key, record] : *map) {
      if (record.name != name) continue;
      record.excluded = excluded;
      found = true;
    }
  }
  return found;
}

void CCANNameTable::ResetExclusions() {
  // The flag is cleared in place: buffered frames point at the records.
  for (CCANNameMap* map : {&m_devices, &m_messages})
    for (auto& entry : *map) entry.second.excluded = false;
}
