#pragma once
// While a firmware upgrade has muted the J1939 stacks, the machine's sensors and valve modules go
// unheard, so automatic control must not run. An upgrade holds a CAutomaticControlInhibitHold for
// as long as the stacks are muted; the owner of automatic control (the I/O manager, registered
// from above devices/firmware) is told when the first hold starts and when the last one ends.
// Without an owner the hold is logged as unenforced. I/O manager thread only.

#include <functional>

// Called with true when the first hold starts, false when the last one ends; empty withdraws it.
using AutomaticControlInhibitOwner = std::function<void(bool inhibited)>;
void SetAutomaticControlInhibitOwner(AutomaticControlInhibitOwner owner);
bool IsAutomaticControlInhibited();

class CAutomaticControlInhibitHold {
 public:
  CAutomaticControlInhibitHold();
  ~CAutomaticControlInhibitHold();
  CAutomaticControlInhibitHold(const CAutomaticControlInhibitHold&) = delete;
  CAutomaticControlInhibitHold& operator=(const CAutomaticControlInhibitHold&) = delete;
};

// Whether automatic control is engaged now, as the owner of automatic control answers; an upgrade
// is not requested while it is. Without an answer it counts as engaged (logged), so that no
// upgrade can start under automatic control that nobody vouches for. Any thread.
using AutomaticControlEngagedQuery = std::function<bool()>;
void SetAutomaticControlEngagedQuery(AutomaticControlEngagedQuery query);
bool IsAutomaticControlEngaged();
