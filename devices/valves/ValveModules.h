#pragma once
// The valve modules of the blade machines, each a CValveModuleDeviceHandler over its channel list
// with the arguments its creator gives (kept for the diagnostics). Their own frames are not part
// of this build: each acts on its valves' drives as the base does.
//
// I/O manager thread only.

#include <array>

#include "devices/j1939/ControlBoxStack.h"
#include "devices/valves/ValveModuleDeviceHandler.h"

class CGX735DeviceHandler : public CValveModuleDeviceHandler {
 public:
  CGX735DeviceHandler(CJ1939_ControlBoxHandlerStack& stack, unsigned instance, const CDeviceHandlerConnectionInfo& info,
                      CChannelList channels)
      : CValveModuleDeviceHandler(info, std::move(channels)), m_pStack(&stack), m_uInstance(instance) {}
  unsigned GetInstance() const { return m_uInstance; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  unsigned m_uInstance;
};

class CGX785DeviceHandler : public CValveModuleDeviceHandler {
 public:
  // The second valve type is given for the main module only (-1 for none).
  CGX785DeviceHandler(CJ1939_ControlBoxHandlerStack& stack, unsigned instance, const CDeviceHandlerConnectionInfo& info,
                      CChannelList channels, int valveType, int secondValveType = -1)
      : CValveModuleDeviceHandler(info, std::move(channels)),
        m_pStack(&stack),
        m_uInstance(instance),
        m_anValveTypes{valveType, secondValveType} {}
  unsigned GetInstance() const { return m_uInstance; }
  int GetValveType(int index) const { return m_anValveTypes[index]; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  unsigned m_uInstance;
  int m_anValveTypes[2];
};

// A valve interface: its number and the interface word of that number.
struct CValveInterfacePair {
  int m_nInterface = 0;
  DWORD m_dwWord = 0;
  bool operator==(const CValveInterfacePair&) const = default;
};
// 0 -> 0x5176518A, 1 and 2 -> 0x4F744F8C, 3 -> 0x35673599, 4 -> 0x32803280, any other 0x40804080.
CValveInterfacePair MakeValveInterfacePair(int interfaceNumber);

class CGX739DeviceHandler : public CValveModuleDeviceHandler {
 public:
  CGX739DeviceHandler(CJ1939_ControlBoxHandlerStack& stack, unsigned instance, const CDeviceHandlerConnectionInfo& info,
                      CValveInterfacePair first, CValveInterfacePair second, CChannelList channels)
      : CValveModuleDeviceHandler(info, std::move(channels)),
        m_pStack(&stack),
        m_uInstance(instance),
        m_interfaces{first, second} {}
  unsigned GetInstance() const { return m_uInstance; }
  const CValveInterfacePair& GetInterface(int index) const { return m_interfaces[index]; }
  CJ1939_ControlBoxHandlerStack& GetStack() const { return *m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  unsigned m_uInstance;
  CValveInterfacePair m_interfaces[2];
};

class CProgrammableValveDeviceHandler : public CValveModuleDeviceHandler {
 public:
  CProgrammableValveDeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& stack,
                                  CChannelList channels)
      : CValveModuleDeviceHandler(info, std::move(channels)), m_pStack(&stack) {}
  CJ1939_ControlBoxHandlerStack& GetStack() const { return *m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
};

class CVarnokDozerValveDeviceHandler : public CValveModuleDeviceHandler {
 public:
  // Lift raise max/min, lift lower max/min, tilt left max/min, tilt right max/min.
  using CThresholds = std::array<double, 8>;
  CVarnokDozerValveDeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& stack,
                                 CChannelList channels, int threadPriority, int period, const CThresholds& thresholds)
      : CValveModuleDeviceHandler(info, std::move(channels)),
        m_pStack(&stack),
        m_nThreadPriority(threadPriority),
        m_nPeriod(period),
        m_thresholds(thresholds) {}
  int GetThreadPriority() const { return m_nThreadPriority; }
  int GetPeriod() const { return m_nPeriod; }
  const CThresholds& GetThresholds() const { return m_thresholds; }
  CJ1939_ControlBoxHandlerStack& GetStack() const { return *m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  int m_nThreadPriority;
  int m_nPeriod;
  CThresholds m_thresholds;
};
