#pragma once
// The fitted display's resource substitutions: which bitmap to use instead of another, and the
// image sizes of bitmaps. Three optional tables of (key, value) pairs, each ended by a pair whose
// key is 0, installed together by the display set-up; they belong to the installer and must
// outlive every lookup.

#include <cstdint>

struct DisplayTablePair {
  uint32_t m_nKey;
  uint32_t m_nValue;
};

// Replaces the three tables; any of them may be null. For tests: the program keeps the built-in
// tables.
void InstallDisplayTables(const DisplayTablePair* idTable, const DisplayTablePair* widthTable,
                          const DisplayTablePair* heightTable);

// The id to use instead of the given one, or the id itself.
uint32_t MapDisplayResourceId(uint32_t id);
// The image width or height in pixels, or the default (callers pass 16).
uint32_t GetDisplayImageWidth(uint32_t id, uint32_t defaultValue);
uint32_t GetDisplayImageHeight(uint32_t id, uint32_t defaultValue);
