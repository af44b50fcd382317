#include "devices/firmware/AutomaticControlInhibit.h"

#include <mutex>

#include "SharedLib/trace/Trace.h"

namespace {

unsigned g_uHolds = 0;

AutomaticControlInhibitOwner& Owner() {
  static AutomaticControlInhibitOwner owner;
  return owner;
}

void Tell(bool inhibited) {
  if (Owner()) {
    Owner()(inhibited);
  } else {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "Upgrade Firmware: no owner of automatic control to %s it", inhibited ? "inhibit" : "release");
  }
}

}  // namespace

void SetAutomaticControlInhibitOwner(AutomaticControlInhibitOwner owner) {
  Owner() = std::move(owner);
  // A new owner learns at once that an upgrade is running.
  if (Owner() && g_uHolds > 0) Owner()(true);
}

bool IsAutomaticControlInhibited() { return g_uHolds > 0; }

CAutomaticControlInhibitHold::CAutomaticControlInhibitHold() {
  if (g_uHolds++ == 0) Tell(true);
}

CAutomaticControlInhibitHold::~CAutomaticControlInhibitHold() {
  if (--g_uHolds == 0) Tell(false);
}

namespace {

std::mutex g_engagedLock;

AutomaticControlEngagedQuery& EngagedQuery() {
  static AutomaticControlEngagedQuery query;
  return query;
}

}  // namespace

void SetAutomaticControlEngagedQuery(AutomaticControlEngagedQuery query) {
  std::lock_guard<std::mutex> guard(g_engagedLock);
  EngagedQuery() = std::move(query);
}

bool IsAutomaticControlEngaged() {
  AutomaticControlEngagedQuery query;
  {
    std::lock_guard<std::mutex> guard(g_engagedLock);
    query = EngagedQuery();
  }
  if (query) return query();
  WriteTraceIfEnabled(
      TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
      "Upgrade Firmware: no owner of automatic control answers whether it is engaged; taken as engaged");
  return true;
}
