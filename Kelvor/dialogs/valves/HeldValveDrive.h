#pragma once
// A valve drive by hand that runs only while the operator holds its key: it is sent with a short
// validity and renewed each tick, so that the valve module stops it by itself when the renewals
// stop, and the page stops it outright (a stop entry) on the key's release and on every other
// way the key's hold can end. Each start and stop is logged. UI thread only.

#include <functional>

#include "devices/framework/ValveDriveContainer.h"
#include "host/win/WinTypes.h"

namespace valves {

// Publishes one drive entry with its validity (0 for a stop), synchronously.
void PublishValveDrive(const CValveDriveEntry& entry, DWORD validityMs);

class CHeldValveDrive {
 public:
  static constexpr DWORD kValidityMs = 250;
  using Publisher = std::function<void(const CValveDriveEntry& entry, DWORD validityMs)>;

  // what: named in the log lines ("Sideshift valve test").
  explicit CHeldValveDrive(const char* what, Publisher publish = PublishValveDrive)
      : m_pszWhat(what), m_publish(std::move(publish)) {}
  ~CHeldValveDrive() { Stop(); }
  CHeldValveDrive(const CHeldValveDrive&) = delete;
  CHeldValveDrive& operator=(const CHeldValveDrive&) = delete;

  // Stops a running drive and starts this one (valve 0 starts nothing).
  void Start(const CValveDriveEntry& entry);
  // Sends the running drive again; nothing when none runs.
  void Renew();
  // Sends a stop entry for the running drive; nothing when none runs.
  void Stop();
  bool IsDriving() const { return m_entry.m_nValve != 0; }
  const CValveDriveEntry& GetEntry() const { return m_entry; }

 private:
  const char* m_pszWhat;
  Publisher m_publish;
  CValveDriveEntry m_entry{0, 1, 0, 0};
};

}  // namespace valves
