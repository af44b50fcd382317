#pragma once
// The 3D-Lite target memories: for each kind of simple target (level and sloping planes,
// alignments with profiles, pads or pits, foundations and footings) a list of memories and the
// index of the current one, kept in the vertical guidance settings. A level or sloping plane's
// memory is its mainfall, left cross slope and right cross slope angle (radians).
//
// A list is stored as "%d:" with the index, then "%lf,%lf,%lf:" per memory, the final ":"
// removed, always with "." as the decimal point whatever the process locale, so a stored or
// imported list means the same everywhere. Readers take the current index from its own key; the
// index in the text is kept only for older readers. Text that is not a number reads as 0, so a
// damaged list still loads.

#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "settings/AppSettings.h"

// The list text and back. Parsing an empty text gives no memories; any other text at least one.
std::vector<C3DCoord> ParseLiteMemoryText(const std::string& text);
std::string FormatLiteMemoryText(int index, const std::vector<C3DCoord>& memories);

// The level and sloping planes' current index as of `revision`; an index outside the stored list
// (negative, or past its last memory) reads as 0.
int GetLspMemoryIndex(LONG revision = store::LATEST_REVISION);
void SetLspMemoryIndex(int index, store::CChangeSet* changeSet);
std::vector<C3DCoord> ReadLspMemories(LONG revision = store::LATEST_REVISION);
// Writes the list with the index key's committed value in front.
void WriteLspMemories(const std::vector<C3DCoord>& memories, store::CChangeSet* changeSet);
// Steps the current plane to the next one, past the last back to the first, and announces
// configuration change 57; the caller commits the change set.
void SelectNextLspMemory(store::CChangeSet* changeSet);
// Every 3D-Lite memory key back to its default.
void ResetLiteMemories(store::CChangeSet* changeSet);
