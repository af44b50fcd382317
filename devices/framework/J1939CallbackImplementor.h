#pragma once
// The callbacks through which a remote-device stack reaches its owner, each bound at
// construction to one virtual operation of the owner, so that an owner's subclass override is
// what the stack calls. The owner outlives the implementor (it holds it as a member).

#include <functional>

#include "devices/j1939/RemoteDeviceStack.h"

template <class T>
class CJ1939CallbackImplementor final : public CJ1939CallbackImplementorBase {
 public:
  using AddressChanged = std::function<void(bool valid)>;
  using DeviceLost = std::function<void()>;
  using Message = std::function<void(const CJ1939Message&)>;
  using RequestForPGN = std::function<bool(unsigned pgn)>;
  using NAMEAcceptable = std::function<bool(const J1939_NAME&)>;
  using NAMEConflict = std::function<void(const J1939_NAME&)>;

  explicit CJ1939CallbackImplementor(T* owner)
      : m_addressChanged([owner](bool valid) { owner->OnDeviceAddressChanged(valid); }),
        m_deviceLost([owner] { owner->OnDeviceLost(); }),
        m_message([owner](const CJ1939Message& message) { owner->OnJ1939Message(message); }),
        m_requestForPGN([owner](unsigned pgn) { return owner->HandlesRequestForPGN(pgn); }),
        m_nameAcceptable([owner](const J1939_NAME& name) { return owner->IsNAMEAcceptable(name); }),
        m_nameConflict([owner](const J1939_NAME& name) { owner->OnNAMEConflict(name); }) {}

  AddressChanged& GetAddressChangedCallback() { return m_addressChanged; }
  DeviceLost& GetDeviceLostCallback() { return m_deviceLost; }
  Message& GetMessageCallback() { return m_message; }
  RequestForPGN& GetRequestForPGNCallback() { return m_requestForPGN; }
  NAMEAcceptable& GetNAMEAcceptableCallback() { return m_nameAcceptable; }
  NAMEConflict& GetNAMEConflictCallback() { return m_nameConflict; }

  void OnAddressChanged(bool valid) override { m_addressChanged(valid); }
  void OnDeviceLost() override { m_deviceLost(); }
  void OnMessageReceived(const CJ1939Message& message) override { m_message(message); }
  bool IsRequestHandled(uint32_t pgn) override { return m_requestForPGN(pgn); }
  bool IsOwnDevice(const J1939_NAME& name) override { return m_nameAcceptable(name); }
  void OnNameMismatch(const J1939_NAME& name) override { m_nameConflict(name); }

 private:
  AddressChanged m_addressChanged;
  DeviceLost m_deviceLost;
  Message m_message;
  RequestForPGN m_requestForPGN;
  NAMEAcceptable m_nameAcceptable;
  NAMEConflict m_nameConflict;
};
