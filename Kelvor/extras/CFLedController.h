#pragma once
// The storage-card activity LED: parts of the program that read or write the card announce the
// start (event 3) and end (event 4) of their activity as numbered sources; the controller keeps
// the LED steady on while a steady source is active, flashing (inverted on every tick) while only
// flashing sources are active, and off when none is. The program keeps the state only.
//
// A source counts its writers: two activities on one source (the settings export and a snapshot
// both announce source 0) keep it active until both have ended. An end with no start leaves it at
// none.
//
// One thread uses a controller (the system monitor's); no lock of its own.

#include <cstdint>
#include <vector>

namespace extras {

class CQM_CFLedController {
 public:
  enum EKind : uint32_t { eFlashing = 0, eSteady = 1 };
  // kinds: one per source, borrowed (it outlives the controller); any other kind counts for
  // nothing.
  CQM_CFLedController(uint32_t sourceCount, const uint32_t* kinds);
  virtual ~CQM_CFLedController();

  // No bounds check at this level.
  void SetSourceActive(uint32_t source, bool active);
  void TurnLedOn() { m_bLedOn = true; }
  void TurnLedOff() { m_bLedOn = false; }
  bool IsLedOn() const { return m_bLedOn; }
  // Whether any steady and any flashing source is active; returns the source count.
  uint32_t GetActiveKinds(bool* steadyActive, bool* flashingActive) const;

 private:
  const uint32_t m_uSourceCount;
  const uint32_t* m_pKinds;
  std::vector<uint32_t> m_active;  // writers per source
  bool m_bLedOn = false;
};

class CCFLedController : public CQM_CFLedController {
 public:
  static constexpr uint32_t kSourceCount = 13;
  static constexpr int kActivityStarted = 3;
  static constexpr int kActivityEnded = 4;

  CCFLedController();
  ~CCFLedController() override = default;

  // Events other than 3 and 4 are ignored; a source of 13 or more is logged and ignored.
  void OnHardwareEvent(int event, unsigned source);
  // Once per pass of the system monitor while the card's folder exists: flashing sources alone
  // invert the LED.
  void Tick();
};

}  // namespace extras
