#pragma once
// The encoder test of an excavator with boom and stick cable encoders: a reference copy of both
// encoder lookup tables is imported from "PB83Tables.xml" in the data folder
//   <PB83Lookup><Boom><Value Tick="0" Angle="12.5"/>...</Boom><Stick>...</Stick></PB83Lookup>
// (ticks as integers, angles in degrees) and compared with the configured tables: over the file
// table's tick range less 100 ticks at each end, every 10th tick is looked up in both, and the
// smallest and largest difference are reported. A tick either table does not cover is a range
// mismatch. A range too short to leave anything to compare is reported as such rather than as a
// deviation of 0. The test runs each time the diagnostics dialog opens on an excavator; without a
// readable reference file it shows nothing.

#include <string>
#include <vector>

#include "Kelvor/position/AntennaPositionDetails.h"
#include "settings/RegistryBlob.h"

namespace extras {

constexpr double kNoEncoderAngle = 1e308;

// A lookup table: linear between neighbouring points (by tick), absent outside.
class CEncoderLookupTable {
 public:
  explicit CEncoderLookupTable(std::vector<SEncoderLookupEntry> entries);
  // Radians, or kNoEncoderAngle outside the table.
  double Lookup(int tick) const;
  bool IsEmpty() const { return m_entries.empty(); }
  int FirstTick() const { return m_entries.front().m_rawCount; }
  int LastTick() const { return m_entries.back().m_rawCount; }

 private:
  std::vector<SEncoderLookupEntry> m_entries;  // by tick
};

// False when the file cannot be read or parsed or its root is not PB83Lookup; a missing Boom or
// Stick leaves that table empty. Angles come out in radians.
bool ImportEncoderTables(const std::string& path, std::vector<SEncoderLookupEntry>* boom,
                         std::vector<SEncoderLookupEntry>* stick);

struct SEncoderDeviation {
  bool m_bCompared = false;  // at least one tick was compared
  bool m_bRangeMismatch = false;
  double m_dMinimum = 0;  // radians, file minus configured
  double m_dMaximum = 0;
};

SEncoderDeviation CompareEncoderTables(const CEncoderLookupTable& file, const CEncoderLookupTable& configured);

// The message boxes the test shows: each a text under the title "Encoder Test".
std::vector<std::string> EncoderTestMessages(const std::string& path, const std::vector<SEncoderLookupEntry>& boom,
                                             const std::vector<SEncoderLookupEntry>& stick);

// The configured table of a settings blob (the packing of PackEncoderLookupTable: per point the
// low 16 bits of the count and of the angle in 1/45 degree, little-endian).
std::vector<SEncoderLookupEntry> UnpackEncoderLookupTable(const CRegistryBlob& blob);

// The encoder test against the configured tables of the settings, with "PB83Tables.xml" of the
// data folder: the message box texts to show.
std::vector<std::string> RunEncoderTest(const std::string& dataFolder);

}  // namespace extras
