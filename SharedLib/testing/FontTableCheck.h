#pragma once
// Test support: whether the current resources give a usable font specification for every font of
// the table of each control box type (1 to 3), and whether every font slot holds a font.
// Header-only.

#include <gtest/gtest.h>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"

inline void ExpectEveryFontSlotMade() {
  for (int slot = 0; slot < kFontSlotCount; ++slot) EXPECT_NE(GetFontSlot(slot), nullptr) << "font slot " << slot;
}

inline void ExpectEveryFontTableReadable() {
  const LONG previous = GetControlBoxType();
  for (const LONG type : {1L, 2L, 3L}) {
    SetControlBoxType(type);
    FontTable table;
    BuildFontTable(&table);
    EXPECT_EQ(table.size(), 41u) << type;
    for (const auto& [id, slot] : table) {
      LOGFONT font{};
      EXPECT_TRUE(ParseFontSpec(CResourceLookupBase().LookupString(id).c_str(), &font))
          << "control box " << type << ", string " << id;
    }
  }
  SetControlBoxType(previous);
}
