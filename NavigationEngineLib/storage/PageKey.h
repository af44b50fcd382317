#pragma once
// The 8-byte key of a page of a paged design: it names the streams of a design's container and
// the entries of its paging. Keys order as two unsigned 32-bit words, first bytes 4..7
// (priority in the top byte, then kind, then id), then bytes 0..3 (y on top of x), so negative
// tile numbers sort after positive ones and lower priorities come first.

#include <cstdint>
#include <string>

enum EPageKind : uint8_t {
  ePageAvoidance = 0,     // "AVOIDANCE.LWK"
  ePageBoundary = 1,      // "BOUNDARY-%d.LWK" (id)
  ePageSurfaceTile = 2,   // "%dX%dX%d.ZRV" (x, y, id)
  ePageAlignment = 3,     // "ALIGNMENT-%d.LWK" (id)
  ePageLineworkTile = 4,  // "%dX%d.LWK" (x, y)
  ePage3DLinework = 5,    // "3D-ALL.LWK"
};

struct CPageKey {
  int16_t x = 0;         // tile column (kinds 2 and 4)
  int16_t y = 0;         // tile row (kinds 2 and 4)
  uint16_t id = 0;       // surface, boundary or alignment number (kinds 1, 2, 3)
  uint8_t kind = 0;      // EPageKind
  uint8_t priority = 0;  // load priority of the paging; 0 in keys of a container

  uint32_t HighWord() const { return uint32_t{priority} << 24 | uint32_t{kind} << 16 | id; }
  uint32_t LowWord() const { return uint32_t{static_cast<uint16_t>(y)} << 16 | static_cast<uint16_t>(x); }
  bool operator<(const CPageKey& other) const {
    return HighWord() != other.HighWord() ? HighWord() < other.HighWord() : LowWord() < other.LowWord();
  }
  bool operator==(const CPageKey& other) const {
    return HighWord() == other.HighWord() && LowWord() == other.LowWord();
  }
};

// The stream name of a key (UTF-8; the containers hold it as UTF-16).
std::string FormatPageKeyName(const CPageKey& key);
// The key a stream name stands for, without regard to letter case. The whole name must match one
// of the six forms and every number must fit its field (x and y -32768..32767, id 0..65535);
// anything else is false with the key untouched. The priority byte is 0.
bool ParsePageKeyName(const std::string& name, CPageKey* key);
