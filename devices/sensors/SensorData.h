#pragma once
// CSensorData: the base of every reading that a device handler hands to the position calculators
// and the blade control managers. The kind is the component the reading belongs to (0 to 94; 95
// means none, the value of an empty slot); the status says what the reading is worth; the time
// stamp is the program tick at which it was taken. Readings are copied by value; Clone copies
// one through the base into a block of the pool of its size, to which the copy returns when its
// last owner lets it go.

#include <memory>

#include "SharedLib/bus/PoolAllocator.h"
#include "host/win/WinTypes.h"

enum ESensorDataStatus : int {
  eSensorDataValid = 0,
  eSensorDataError = 1,       // the sensor reports an error or no signal; values are absent
  eSensorDataAveraged = 2,    // an averaged result: kept by the diagnostics until published once
  eSensorDataInvalid = 3,     // data time-out
  eSensorDataNoData = 4,      // as constructed, and after a device reset or restart
  eSensorDataOutOfRange = 5,  // beyond the sensor's usable range; the value is present
  eSensorDataLaserHardwareError = 7,
  eSensorDataLaserInterference = 8,
  eSensorDataLiftOffsetTooLarge = 9,
  eSensorDataNotAtBenchedPosition = 10,
  eSensorDataNotBenched = 11,
  eSensorDataNoLinkedMastCalibration = 13,
  eSensorDataOutsideWindow = 18,
  eSensorDataSpikeRejected = 19,  // the record repeats the last accepted value
};

// What a consumer that takes every GNSS record through one base-class callback dispatches on.
enum EGPSDataType : int {
  eGPSDataNone = 0,
  eGPSDataPosition = 1,
  eGPSDataPositionDiagnostics = 2,
  eGPSDataLinkDiagnostics = 3,
};

class CSensorData {
 public:
  static constexpr int kKindCount = 95;  // kinds 0 to 94
  static constexpr int kNoKind = 95;

  CSensorData() = default;
  CSensorData(int kind, int status, DWORD timeStamp) : m_nKind(kind), m_nStatus(status), m_dwTimeStamp(timeStamp) {}
  CSensorData(const CSensorData&) = default;
  CSensorData& operator=(const CSensorData&) = default;
  virtual ~CSensorData() = default;

  // Null only when no block can be had.
  virtual std::shared_ptr<CSensorData> Clone() const { return ClonePooled(*this); }
  int GetComponentId() const { return m_nKind; }
  virtual int GetGPSDataType() const { return eGPSDataNone; }

  // Valid readings and averaged results.
  bool IsValid() const { return m_nStatus == eSensorDataValid || m_nStatus == eSensorDataAveraged; }

  int GetKind() const { return m_nKind; }
  int GetStatus() const { return m_nStatus; }
  DWORD GetTimeStamp() const { return m_dwTimeStamp; }
  void SetKind(int kind) { m_nKind = kind; }
  void SetStatus(int status) { m_nStatus = status; }
  void SetTimeStamp(DWORD tick) { m_dwTimeStamp = tick; }

 protected:
  // The copy of `record` as its own type, object and control block in one pooled block.
  template <class T>
  static std::shared_ptr<CSensorData> ClonePooled(const T& record) {
    try {
      return MakePooled<T>(record);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

 private:
  int m_nKind = kNoKind;
  int m_nStatus = eSensorDataNoData;
  DWORD m_dwTimeStamp = 0;
};
