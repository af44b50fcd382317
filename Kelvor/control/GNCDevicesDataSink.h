#pragma once
// CGNCDevicesDataSink: the named meeting point between the data output of the device handler
// that plays a role and the blade control manager that consumes that role's readings. The device
// assembly attaches the handler's output (once, while it is built); a manager wires its consumer
// by name and the assembly unwires every sink before the next manager wires them again.
//
// A reading record (a CSensorData) that passes the sink is offered to the CAN sensor diagnostics
// while the I/O manager gathers them, then goes to the consumer when wired; unwired, its state
// becomes the sensor status of the sink's slot (3 for states 3 and 4, else 1) unless some wired
// sink claims that slot or the slot is 26 (none). Other values (gear, detected machine type,
// dynamic offsets, parameter broadcasts) reach the consumer when wired and are dropped otherwise.
//
// Two handlers attached to one reading sink would interleave two devices' readings on one control
// input: such a sink feeds neither and shows its slot as 3 (no data). The gear sink, which a
// switch handler and a machine controller may share, takes both.
//
// Misconfigurations are logged ("System warning -- device handlers not correctly setup.") and
// never refused. I/O manager thread only; no locks.

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "devices/framework/OptionalFunction.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/sensors/SensorData.h"

inline constexpr int32_t kNoStatusSlot = 26;

// The log line of a sink that is attached or wired wrongly.
void WarnDataSinkSetup(const std::string& name, const char* what);

template <class T>
class CGNCDevicesDataSink {
 public:
  static constexpr bool kReadingRecord = std::is_base_of_v<CSensorData, T>;
  using CConsumer = std::function<void(const T&)>;

  CGNCDevicesDataSink(CIOManagerGNC& owner, std::string name) : m_name(std::move(name)), m_pOwner(&owner) {}
  CGNCDevicesDataSink(const CGNCDevicesDataSink&) = delete;
  CGNCDevicesDataSink& operator=(const CGNCDevicesDataSink&) = delete;

  // Points the handler's output at this sink. Arg is the output's argument: the sink's own type,
  // a base of it (the handler hands its readings through CSensorData) or, for the enumerations,
  // an int.
  template <class Arg>
  void Attach(OptionalFunction<Arg>& output, int32_t statusSlot) {
    if (m_bAttached) {
      Warn("is already attached");
      if constexpr (kReadingRecord) {
        m_bConflict = true;
        if (statusSlot != kNoStatusSlot) m_pOwner->SetSensorStatus(statusSlot, eSensorDataInvalid);
      }
    }
    m_nStatusSlot = statusSlot;
    m_bAttached = true;
    output.Assign([this](Arg value) { Deliver<Arg>(value); });
  }

  void Wire(CConsumer consumer) {
    if (!m_bAttached) Warn("is not attached");
    if (m_bWired) Warn("is already wired");
    m_bWired = true;
    m_pOwner->GetWiredSlots().insert(m_nStatusSlot);
    m_consumer = std::move(consumer);
  }

  // The consumer is kept but not called until the next Wire replaces it.
  void Unwire() {
    m_bWired = false;
    m_pOwner->GetWiredSlots().erase(m_nStatusSlot);
  }

  void OnData(const T& value) {
    if constexpr (kReadingRecord) {
      if (m_bConflict) return;
      if (m_pOwner->IsGatheringCANSensorDiagnostics()) m_pOwner->AddCANSensorDiagnosticsSample(value);
      if (m_bWired) {
        m_consumer(value);
        return;
      }
      const int state = value.GetStatus();
      const int status = state == eSensorDataInvalid || state == eSensorDataNoData ? 3 : 1;
      if (m_nStatusSlot != kNoStatusSlot && !m_pOwner->GetWiredSlots().count(m_nStatusSlot))
        m_pOwner->SetSensorStatus(m_nStatusSlot, status);
    } else {
      if (m_bWired) m_consumer(value);
    }
  }

  bool IsAttached() const { return m_bAttached; }
  bool IsWired() const { return m_bWired; }
  // True when two handlers were attached to this reading sink.
  bool IsInConflict() const { return m_bConflict; }
  int32_t GetStatusSlot() const { return m_nStatusSlot; }
  const std::string& GetName() const { return m_name; }

 private:
  template <class Arg>
  void Deliver(Arg value) {
    using Given = std::remove_cvref_t<Arg>;
    if constexpr (std::is_same_v<Given, T>) {
      OnData(value);
    } else if constexpr (std::is_enum_v<T>) {
      OnData(static_cast<T>(value));
    } else {
      static_assert(std::is_base_of_v<Given, T>, "the output gives readings of another kind");
      if (const T* reading = dynamic_cast<const T*>(&value)) OnData(*reading);
    }
  }

  void Warn(const char* what) const { WarnDataSinkSetup(m_name, what); }

  CConsumer m_consumer;
  bool m_bAttached = false;
  bool m_bWired = false;
  bool m_bConflict = false;
  std::string m_name;
  CIOManagerGNC* m_pOwner;
  int32_t m_nStatusSlot = kNoStatusSlot;
};
