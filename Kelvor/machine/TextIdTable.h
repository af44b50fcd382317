#pragma once
// The program's text-id table: a text number that stands for a text depending on how the program
// is set up maps to a selector that gives the number to load at that moment. Registrations are
// made once at start-up on the UI thread and the table is sorted at the end of them (or on the
// first lookup), so that lookups from the I/O manager and view threads only read; a registration
// after that re-sorts under the table's lock.

#include <cstdint>
#include <functional>

// Appends a selector for the text number; no check for an earlier entry of the same number.
void RegisterTextId(uint32_t id, std::function<uint32_t()> selector);
// Sorts the registrations; the first lookup does it when nobody has.
void SortTextIds();
// The number the selector registered for the id gives, or the id itself when none is registered.
uint32_t MapTextId(uint32_t id);
// Forgets every registration (tests).
void ResetTextIdsForTest();
