#pragma once
// The process-wide history of usable machine positions and published vertical guidance, for the
// threads that need the position at a past moment (coverage, production reporting) and cannot rely
// on the rate-limited messages. It exists only while a client is registered; every operation
// holds the one history lock for its whole duration. Records are shared and immutable, so a found
// record stays valid after the lock is released.

#include <memory>

#include "host/win/WinTypes.h"

class CMachinePosition;
class CVerticalGuidanceParameters;

// A registered client; holds its tolerance (ms).
class CHistoryClient;

// Creates the history when it does not exist; a window smaller than `window` (ms) grows to it.
CHistoryClient* RegisterHistoryClient(DWORD tolerance, DWORD window);
// When no client is left the history goes; otherwise both windows become the largest tolerance
// of the remaining clients.
void UnregisterHistoryClient(CHistoryClient* client);
void RecordMachinePosition(const std::shared_ptr<const CMachinePosition>& position);
void RecordVerticalGuidance(const std::shared_ptr<const CVerticalGuidanceParameters>& parameters);
// The entry nearest to time - tolerance that the history brackets, or null.
std::shared_ptr<const CMachinePosition> FindMachinePosition(DWORD time, const CHistoryClient* client);
std::shared_ptr<const CVerticalGuidanceParameters> FindVerticalGuidance(DWORD time, const CHistoryClient* client);
// Entries held (0 without history), for the tests and the diagnostics.
size_t GetMachinePositionHistorySize();
bool HasPositionHistory();
