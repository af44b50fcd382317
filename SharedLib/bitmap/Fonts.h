#pragma once
// The program's fonts: a fixed table of font slots, each holding the GDI font made from a font
// specification text "face:height:bold:italic:charset" (such as "Tahoma:11:0:0:0"), and the
// creation of all of them from the font table's string resources.
//
// CreateFontFromSpec and the slots belong with the shared UI toolkit; they live here until the
// toolkit takes them over.

#include <string>
#include <utility>
#include <vector>

#include "host/gdi/Gdi.h"

constexpr int kFontSlotCount = 41;

// The font in a slot; null for an empty slot or a slot number outside the table.
HFONT GetFontSlot(int slot);
// Deletes the font in the slot and creates the new one. False, with the error trace
// "Fontspec "<spec>" not understood, or font creation failed", when the text cannot be used (the
// slot is then empty) or the slot number is outside the table.
bool CreateFontFromSpec(int slot, const char* fontText);
// Deletes every slot's font.
void DeleteFontSlots();

// (string resource id of a specification text, font slot) pairs, in creation order.
using FontTable = std::vector<std::pair<UINT, int>>;

class CResourceLookupBase {
 public:
  virtual ~CResourceLookupBase() = default;
  // The text of a string resource; the base reads the program's current resource module.
  virtual std::string LookupString(UINT id);
  // Creates every font of the table; a text that cannot be used is traced and the next font made.
  void CreateFonts(const FontTable& table);
  // The same over the fitted display type's font table.
  void CreateFonts();
};

// A period measured on the program tick; the owner asks whether it has run out and restarts it.
class CQM_PeriodicTrigger {
 public:
  explicit CQM_PeriodicTrigger(LONG periodMs);
  virtual ~CQM_PeriodicTrigger() = default;
  bool Restart();
  bool HasElapsed() const;

  LONG m_lPeriod;
  DWORD m_dwLastTick = 0;
};

// True when the path names a file (not a folder).
bool FileExists(const char* path);
