#pragma once
// CGNCDevices: the device assembly of a machine-control system. Built by the machine-control I/O
// manager at each device rebuild, it turns the configured device list into device handlers (one
// creation routine per model code), appends them to the I/O manager's handler list, which owns
// and runs them, and keeps a non-owning reference to each by its role on the machine. It owns the
// 21 named data sinks and attaches each handler's data output to the sink of its role, so the
// blade control managers wire their readings by name without knowing the devices. It also starts
// the GNSS correction input, creates the switch handler unless a machine controller supplies the
// switches, lowers the expectation of electric masts the system type does not need, routes the
// managers' valve channel lists to the configured valve output, and links the total-station radio
// to the total station.
//
// Ownership: the handler list owns every handler; roles never own. A record whose role is
// already filled creates nothing and logs the system warning (two records naming one role would
// otherwise leave two handlers on one role, or one freed under the list). The babble agent and
// the correction workers belong to the assembly; the I/O manager deletes every handler before it
// deletes the assembly, so nothing the assembly owns is called after it goes.
//
// I/O manager thread only; no locks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/control/GNCDeviceFacts.h"
#include "Kelvor/control/GNCDeviceReadings.h"
#include "Kelvor/control/GNCDevicesDataSink.h"
#include "Kelvor/position/StandardDeviceSet.h"
#include "devices/iomanager/GNCDeviceManager.h"
#include "devices/sensors/HarnikSensorData.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/OB587SensorData.h"
#include "devices/sensors/OZ538SensorData.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "settings/DeviceSet.h"

class CControlsStateInterface;
class CKV755DeviceHandler;
class CWQ755DeviceHandler;
class CVJCrelvaneCANSensorHandler;
class CZB755LeftCrelvaneCANSensorHandler;
class CZB755RightCrelvaneCANSensorHandler;
class CZB655CANDeviceHandler;
class CQJ655LindoveDeviceHandler;
class CUW755LeftCrelvaneCANSensorHandler;
class CUW755RightCrelvaneCANSensorHandler;
class CMasterDessekGPSCANSensorHandler;
class CSlaveDessekGPSCANSensorHandler;
class CGPSRadioDeviceHandler;
class COB587DeviceHandler;
class CHarnikDeviceHandler;
class COZ538DeviceHandler;
class CK7W3IndicateWrapper;
class CKelvorFerncrestDeviceHandler;
class CTamsoDeviceHandler;
class CLurdoDeviceHandler;
class CTamsoRadioDeviceHandler;
class CQXJOnFernCrestAgent;
class CTamsoBabbleAgent;
class CVarnokDozerValveDeviceHandler;
class CProgrammableValveDeviceHandler;
class CSTTTK7W3DeviceHandler;
class CK7W3CrelvaneCANDeviceHandler;
class CHMHCUDeviceHandler;
class CHMIGCDeviceHandler;
class CGX735DeviceHandler;
class CGX739DeviceHandler;
class CGX785DeviceHandler;
class CCANSwitchesDeviceHandler;
class CIOSwitchesDeviceHandler;
class CDeviceHandlerBase;

// The handler of each role; null when the role is not configured. None is owned.
struct CGNCDeviceRoles {
  CKV755DeviceHandler* pBladeSlope = nullptr;
  CKV755DeviceHandler* pBladePitch = nullptr;
  CKV755DeviceHandler* pMainfall = nullptr;
  CKV755DeviceHandler* pBladeOnGround = nullptr;
  CWQ755DeviceHandler* pRotation = nullptr;
  CVJCrelvaneCANSensorHandler* pLeftLaser = nullptr;
  CVJCrelvaneCANSensorHandler* pRightLaser = nullptr;
  CZB755LeftCrelvaneCANSensorHandler* pLeftZB755 = nullptr;
  CZB755RightCrelvaneCANSensorHandler* pRightZB755 = nullptr;
  CZB655CANDeviceHandler* pLeftZB655 = nullptr;
  CZB655CANDeviceHandler* pRightZB655 = nullptr;
  CQJ655LindoveDeviceHandler* pQJ655 = nullptr;
  CUW755LeftCrelvaneCANSensorHandler* pLeftMast = nullptr;
  CUW755RightCrelvaneCANSensorHandler* pRightMast = nullptr;
  CMasterDessekGPSCANSensorHandler* pMasterGNSS = nullptr;
  CSlaveDessekGPSCANSensorHandler* pSlaveGNSS = nullptr;
  CGPSRadioDeviceHandler* pGNSSRadio = nullptr;
  COB587DeviceHandler* pOB587 = nullptr;
  CHarnikDeviceHandler* pHarnik = nullptr;
  COZ538DeviceHandler* pOZ538 = nullptr;
  CK7W3IndicateWrapper* pK7W3Indicate = nullptr;
  CKelvorFerncrestDeviceHandler* pControlBoxLink = nullptr;
  CTamsoDeviceHandler* pTotalStation = nullptr;
  CLurdoDeviceHandler* pActiveTarget = nullptr;
  CTamsoRadioDeviceHandler* pTotalStationRadio = nullptr;
  CQXJOnFernCrestAgent* pInstrumentAgent = nullptr;
  CValveModuleDeviceHandler* pMainValveOutput = nullptr;  // alias of another role
  CValveModuleDeviceHandler* pAuxValveOutput = nullptr;   // alias of another role
  CVarnokDozerValveDeviceHandler* pVarnok = nullptr;
  CProgrammableValveDeviceHandler* pMainProgrammableValve = nullptr;
  CProgrammableValveDeviceHandler* pAuxProgrammableValve = nullptr;
  CSTTTK7W3DeviceHandler* pSTTTK7W3 = nullptr;
  CK7W3CrelvaneCANDeviceHandler* pK7W3 = nullptr;
  CHMHCUDeviceHandler* pHMHCU = nullptr;
  CHMIGCDeviceHandler* pHMIGC = nullptr;
  CGX735DeviceHandler* pMainGX735 = nullptr;
  CGX735DeviceHandler* pAuxGX735 = nullptr;
  CGX739DeviceHandler* pMainGX739 = nullptr;
  CGX739DeviceHandler* pAuxGX739 = nullptr;
  CGX785DeviceHandler* pMainGX785 = nullptr;
  CGX785DeviceHandler* pAuxGX785 = nullptr;
  CCANSwitchesDeviceHandler* pCANSwitches = nullptr;
  CIOSwitchesDeviceHandler* pKeyboardSwitches = nullptr;
};

// The 21 sinks, in member order.
struct CGNCDeviceSinks {
  explicit CGNCDeviceSinks(CIOManagerGNC& owner);
  void UnwireAll();

  CGNCDevicesDataSink<CTypicalSensorData> BladeRotation;
  CGNCDevicesDataSink<CTypicalSensorData> MachinePitch;
  CGNCDevicesDataSink<CTypicalSensorData> BladeSlope;
  CGNCDevicesDataSink<CTypicalSensorData> BladePitch;
  CGNCDevicesDataSink<CTypicalSensorData> BladeOnGround;
  CGNCDevicesDataSink<CLiftSensorData> LeftLaser;
  CGNCDevicesDataSink<CLiftSensorData> RightLaser;
  CGNCDevicesDataSink<CLiftSensorData> LeftSonic;
  CGNCDevicesDataSink<CLiftSensorData> RightSonic;
  CGNCDevicesDataSink<CTypicalSensorData> LeftEM;
  CGNCDevicesDataSink<CTypicalSensorData> RightEM;
  CGNCDevicesDataSink<EMachineGear> MachineGear;
  CGNCDevicesDataSink<EDetectedMachineType> MachineType;
  CGNCDevicesDataSink<CVZQDynamicOffsets> VZQDynamicOffset;
  CGNCDevicesDataSink<CParInfoEditData> ParameterEditBroadcast;
  CGNCDevicesDataSink<CSensorData> MasterGPSPositionData;
  CGNCDevicesDataSink<CSensorData> SlaveGPSPositionData;
  CGNCDevicesDataSink<CQYJSensorData> TotalStation;  // "ZWJ/QYJ"
  CGNCDevicesDataSink<CHarnikSensorData> Harnik;
  CGNCDevicesDataSink<COB587SensorData> OB587;
  CGNCDevicesDataSink<COZ538SensorData> OZ538;
};

class CGNCDevices final : public CGNCDeviceManager {
 public:
  // One entry of a valve channel list as the managers give it.
  using CValveChannelList = std::vector<CValveChannelEntry>;

  // Builds the whole assembly from the configured devices and the facts read with them.
  CGNCDevices(CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager, CGNCDeviceHandlerList& handlers,
              const CDeviceSet& records, CGNCDeviceFacts facts);
  ~CGNCDevices() override;
  CGNCDevices(const CGNCDevices&) = delete;
  CGNCDevices& operator=(const CGNCDevices&) = delete;

  // Logs the record and calls its model's creation routine: the handler to append, or null.
  CDeviceHandlerBase* CreateDeviceHandler(const CDeviceEntry& record, CControlsStateInterface* controls);

  void SetValveChannels(const CValveChannelList& list);
  void SetAuxValveChannels(const CValveChannelList& list);
  void UnwireAllSinks() override { m_sinks.UnwireAll(); }
  void RefreshSwitchInputs() override;

  // Training mode: the handlers of the simulated GNSS receivers, made as training makes them (the
  // master and slave function instance bits given, height output, the alternative NAME accepted)
  // in the master and slave roles and attached to their sinks, so that the blade control manager
  // takes their positions as it takes a machine's receivers'. Each record also goes to the
  // receiver's tap (1 master, 2 slave) when one is given. A role the configuration filled keeps
  // its handler. Returns how many handlers were added.
  using CReceiverTap = std::function<void(int instance, const CSensorData& record)>;
  int AddTrainingGNSSReceivers(bool twoReceivers, unsigned masterInstanceBits, unsigned slaveInstanceBits,
                               DWORD noDataTimeoutMs, CReceiverTap tap = {});

  // The radio's babble-link notification: the agent takes the first link and ignores the rest.
  void OnTotalStationRadioData(int a, int b, void* link);

  CGNCDeviceSinks& Sinks() { return m_sinks; }
  const CGNCDeviceRoles& Roles() const { return m_roles; }
  bool AreSwitchesFromMachineController() const { return m_bSwitchesFromMachineController; }
  CTamsoBabbleAgent* GetBabbleAgent() const { return m_pBabbleAgent.get(); }
  const CCorrectionWorkers& GetCorrectionWorkers() const { return m_workers; }

  // The correction input (run once at the end of construction; public for the tests of a second
  // start).
  void StartKQRSerialInput();
  void StartNTRIPClient();

 private:
  // True when the role is empty; otherwise the record creates nothing and the warning is logged.
  template <class Handler>
  bool ClaimRole(Handler* const& role, const char* name) const {
    return RoleIsFree(role != nullptr, name);
  }
  bool RoleIsFree(bool filled, const char* name) const;
  // The role takes the handler, which waits in m_pending until the list takes it.
  template <class Handler>
  Handler* Fill(Handler*& role, std::unique_ptr<Handler> handler) {
    role = handler.get();
    if (handler) m_pending.push_back(std::move(handler));
    return role;
  }
  // Moves a handler that a creation routine made into the I/O manager's list.
  void Append(CDeviceHandlerBase* handler);
  CDeviceHandlerBase* Dispatch(const CDeviceEntry& record, CControlsStateInterface* controls);

  CDeviceHandlerBase* CreateGNSSReceiver(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateVJLaser(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateQJ655(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateElectricMast(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateKV755(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateWQ755(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateZB655(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateZB755(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateOB587(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateHarnik(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateOZ538(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateValveModule(const CDeviceEntry& record, CControlsStateInterface* controls);
  CDeviceHandlerBase* CreateTotalStation(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateActiveTarget(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateRadio(const CDeviceEntry& record);
  CDeviceHandlerBase* CreateControlBoxLink(const CDeviceEntry& record);
  void LinkTotalStationRadio();
  void CreateSwitchHandler();
  void SetMastExpectations(const CDeviceSet& records);

  CDeviceHandlerConnectionInfo Record(int featureId, const BYTE (&version)[8], BYTE address, const std::string& name,
                                      bool finalFlag) const;

  CGNCDeviceSinks m_sinks;
  CGNCDeviceRoles m_roles;
  bool m_bSwitchesFromMachineController = false;
  CGNCDeviceHandlerList& m_handlers;
  CJ1939_ControlBoxHandlerStack& m_stack;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pSharedStack;
  CGNCDeviceFacts m_facts;
  // Made by a creation routine and not yet in the list (only while a record is being created).
  std::vector<std::unique_ptr<CDeviceHandlerBase>> m_pending;
  // Kept beside the keyboard switch handler: its gear output.
  std::shared_ptr<OptionalFunction<int>> m_pKeyboardGear;
  // Declared after the sinks so it goes first; the handlers that call it are gone before the
  // assembly is deleted.
  std::unique_ptr<CTamsoBabbleAgent> m_pBabbleAgent;
  CCorrectionWorkers m_workers;
};

// Registers CGNCDevices as the machine-control I/O manager's device assembly, reading the
// configured devices and the facts from the settings at each rebuild.
void RegisterGNCDevices();
void UnregisterGNCDevices();
