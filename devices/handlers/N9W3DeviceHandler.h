#pragma once
// CN9W3DeviceHandler: the newer excavator arm-sensor controller. Beside the arm records it keeps
// numbered parameters that the program reads and writes: a write of a registered parameter is
// queued as the controller would be sent it (GetWrites), values of a parameter read reach the
// received handler, and the read's end is reported through m_onConfigurationComplete. The
// controller's own protocol is not part of this build, and its record says so. I/O manager thread
// only, but for its parameter reader: the technician's parameter query reads, for the handler's
// device code, the value last received from the controller or last written to it of a registered
// parameter (any other parameter fails to read), from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "devices/framework/ParamEditQuery.h"
#include "devices/handlers/N7W3DeviceHandler.h"

// What a parameter read of the controller ended with: its connection state at that moment.
using ESensorConfigurationStatus = CDeviceHandlerConnectionInfo::EConnectionState;

class CN9W3DeviceHandler : public CArmSensorControllerHandler {
 public:
  using ParameterReceivedHandler = std::function<void(uint16_t id, const std::vector<uint8_t>& value)>;
  // A parameter write as it goes to the controller: types 1 to 6 carry a four-byte inline value,
  // types 7 and 8 the whole block.
  struct CParameterWrite {
    uint16_t m_wId = 0;
    int m_nType = 0;
    std::vector<uint8_t> m_value;
    bool operator==(const CParameterWrite&) const = default;
  };

  CN9W3DeviceHandler(CJ1939_ControlBoxHandlerStack& stack, DataCallback callback,
                     const CDeviceHandlerConnectionInfo& info, int flag, int stickPotOnRight, bool positioning3D)
      : CArmSensorControllerHandler(info, std::move(callback), flag, stickPotOnRight),
        m_pStack(&stack),
        m_b3DPositioning(positioning3D),
        m_paramEditReader(info.m_nSystemDevice, [values = m_pValues](int parameter, uint32_t* value) {
          return values->Read(parameter, value);
        }) {}

  // Adds the parameter, of its ParameterEditing type, to the list the handler reads and writes.
  void RegisterParameter(uint16_t id, int type) {
    m_types[id] = type;
    m_pValues->Register(id);
  }
  // Writes a registered parameter; an id that is not registered is dropped.
  void WriteParameter(uint16_t id, const std::vector<uint8_t>& value);
  void SetParameterReceivedHandler(ParameterReceivedHandler handler) { m_onParameterReceived = std::move(handler); }
  // A parameter value of the running read, passed on to the received handler.
  void ReceiveParameter(uint16_t id, const std::vector<uint8_t>& value) const {
    m_pValues->Keep(id, value);
    if (m_onParameterReceived) m_onParameterReceived(id, value);
  }

  // Called with ok = true when a read's values have all arrived, false when it timed out; the
  // answer says whether the handler goes on with its start-up.
  std::function<bool(bool ok, ESensorConfigurationStatus state)> m_onConfigurationComplete;

  bool Is3DPositioning() const { return m_b3DPositioning; }
  bool IsRegistered(uint16_t id) const { return m_types.count(id) != 0; }
  // Registered ids and their types, in id order.
  const std::map<uint16_t, int>& GetRegisteredParameters() const { return m_types; }
  void ClearWrites() { m_writes.clear(); }
  const std::vector<CParameterWrite>& GetWrites() const { return m_writes; }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

 private:
  // The registered parameters' latest values, as the parameter query reads them: the low four
  // bytes of a value, little-endian; a block longer than four bytes has none.
  class CKeptValues {
   public:
    void Register(uint16_t id);
    void Keep(uint16_t id, const std::vector<uint8_t>& value);
    bool Read(int parameter, uint32_t* value) const;

   private:
    mutable std::mutex m_mutex;
    std::map<uint16_t, std::pair<bool, uint32_t>> m_values;  // (known, value) by registered id
  };

  CJ1939_ControlBoxHandlerStack* m_pStack;
  bool m_b3DPositioning;
  // Shared with the reader, which a query may still hold while the handler goes.
  std::shared_ptr<CKeptValues> m_pValues = std::make_shared<CKeptValues>();
  CParamEditReaderRegistration m_paramEditReader;
  std::map<uint16_t, int> m_types;
  ParameterReceivedHandler m_onParameterReceived;
  std::vector<CParameterWrite> m_writes;
};
