#pragma once
// The sensor combinations of a 2D machine: every (vertical guidance method, left source, right
// source) the machine offers with its sensors, in method, then left, then right order, and which
// of them the operator has switched off. The run screen's method soft key steps through the ones
// left on; the vertical guidance method dialog ticks them.
//
// The switched-off set is one set for every list object, kept in the registry as
// "FavouriteVGMethodList": 32-bit little-endian words, the magic 0xAA02FEED, then one key per
// switched-off combination in ascending order (key: method << 16 | right << 8 | left). Switching
// off works only while "SupportFavouriteVGMethods" is set. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "settings/DeviceSet.h"

// One combination.
struct SSensorTriple {
  int m_nMethod = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  bool operator==(const SSensorTriple&) const = default;
};

// What the list is built from: the machine, the current combination and the rule that tells
// whether a combination is offered.
struct SSensorComboMachine {
  bool m_b2DSystem = false;
  bool m_bExcavator = false;
  int m_nMethod = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  std::function<bool(int method, int left, int right)> m_offered;
  // The text number of a method's name (0 when none).
  std::function<unsigned int(int method)> m_name;
};
// The program's machine: the system type, the machine type, the vertical guidance settings and
// the methods' rules.
SSensorComboMachine ReadSensorComboMachine();
// The detected sensors the combinations are offered with: off control box type 1 both sonic
// tracers (device codes 27 and 28) count as detected.
CDeviceSet GetSensorComboDevices(CDeviceSet detected, bool controlBoxType1);

class CSensorComboList {
 public:
  static constexpr uint32_t kMagic = 0xAA02FEED;

  struct SEntry {
    unsigned int m_nName = 0;
    int m_nMethod = 0;
    int m_nLeft = 0;
    int m_nRight = 0;
    bool m_bAllowed = true;
  };

  explicit CSensorComboList(std::function<SSensorComboMachine()> machine = ReadSensorComboMachine);

  bool IsEnabled() const { return m_bEnabled; }
  bool IsAllowed(int method, int left, int right) const;
  void SetAllowed(int method, int left, int right, bool allowed);

  void Rebuild();
  // Reads both registry values, then rebuilds.
  void Load();
  // The same from given values (a malformed value switches nothing off).
  void Load(bool enabled, const std::vector<uint8_t>& value);
  // Writes the switched-off set (when enabled), then rebuilds.
  void Save();

  bool GetNext(int method, int left, int right, int* nextMethod, int* nextLeft, int* nextRight) const;
  bool GetFirst(int* method, int* left, int* right) const;

  const std::vector<SEntry>& GetEntries() const { return m_entries; }

  static bool IsValidKey(uint32_t key);
  static uint32_t MakeKey(int method, int left, int right);
  // The value's switched-off keys; empty for a value that is not well-formed.
  static std::map<uint32_t, bool> DecodeValue(const std::vector<uint8_t>& value);
  // The magic and every key switched off, ascending.
  static std::vector<uint8_t> EncodeValue(const std::map<uint32_t, bool>& switchedOff);
  // The one set all lists share.
  static std::map<uint32_t, bool>& SwitchedOff();

 private:
  std::function<SSensorComboMachine()> m_machine;
  bool m_bEnabled = false;
  std::vector<SEntry> m_entries;
};

// Empties the switched-off set and stores an empty value.
void ClearSwitchedOffCombinations();
// On a machine that offers method 10 with lasers on both sides: switches method 9 with lasers on
// both sides off (when switching off is enabled) and stores the set.
void ApplyDefaultSwitchedOff(CSensorComboList& list);
