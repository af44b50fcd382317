#pragma once
// CKWOBLMachineMeasureUpTTT: what the KWOBL dozer manager asks of the object that keeps the K7W3
// controller's machine measure-up parameters in step with the display's. This build holds the
// narrow interface only: the default object requests and sends nothing. A program that edits the
// controller's parameters installs its own object through SetKWOBLMeasureUpFactory.
//
// The manager hands a parameter-edit broadcast on only when it came from the address the
// controller claimed (GetControllerAddress): any other node on the bus could otherwise start
// parameter requests. I/O manager thread only.

#include <functional>
#include <memory>

#include "Kelvor/control/GNCDeviceReadings.h"
#include "devices/j1939/J1939Message.h"
#include "host/win/WinTypes.h"

class CJ1939_ControlBoxHandlerStack;
class CK7W3CrelvaneCANDeviceHandler;

class CKWOBLMachineMeasureUpTTT {
 public:
  virtual ~CKWOBLMachineMeasureUpTTT() = default;

  // A configuration change of the display (a measure-up dimension may have changed).
  virtual void OnConfigurationChange(unsigned event) { static_cast<void>(event); }
  // A parameter-edit broadcast of the controller.
  virtual void OnParInfoEditData(const CParInfoEditData& data) { static_cast<void>(data); }
  // Asks the controller for the information of parameters first to last.
  virtual void RequestParameterInfoRange(int first, int last) {
    static_cast<void>(first);
    static_cast<void>(last);
  }
  // The periodic step, with the manager's cycle tick.
  virtual void Tick(DWORD now) { static_cast<void>(now); }
  // The J1939 address the controller claimed; the null address while it is not known.
  virtual BYTE GetControllerAddress() const { return J1939::kNullAddress; }
};

// Makes the measure-up object of a new KWOBL manager; controller may be null (none configured).
using CKWOBLMeasureUpFactory = std::function<std::shared_ptr<CKWOBLMachineMeasureUpTTT>(
    CJ1939_ControlBoxHandlerStack& stack, CK7W3CrelvaneCANDeviceHandler* controller)>;
// Returns the previous factory; an empty factory makes the default object.
CKWOBLMeasureUpFactory SetKWOBLMeasureUpFactory(CKWOBLMeasureUpFactory factory);
std::shared_ptr<CKWOBLMachineMeasureUpTTT> MakeKWOBLMeasureUp(CJ1939_ControlBoxHandlerStack& stack,
                                                              CK7W3CrelvaneCANDeviceHandler* controller);
