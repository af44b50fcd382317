#pragma once
// CSensorData: the base of every reading that a device handler hands to the position calculators
// and the blade control managers. The kind is the system device the reading comes from (0 to 94;
// 95 means none); the status says what the reading is worth; the time stamp is the program tick
// at which it was taken. Readings are copied by value; Clone copies one through the base.

#include <memory>

#include "host/win/WinTypes.h"

enum ESensorDataStatus : int {
  eSensorDataValid = 0,
  eSensorDataAveraged = 2,  // an averaged result: kept by the diagnostics until published once
  eSensorDataInvalid = 3,
  eSensorDataNoData = 4,
};

class CSensorData {
 public:
  static constexpr int kKindCount = 95;  // kinds 0 to 94
  static constexpr int kNoKind = 95;

  CSensorData() = default;
  CSensorData(int kind, int status, DWORD timeStamp) : m_nKind(kind), m_nStatus(status), m_dwTimeStamp(timeStamp) {}
  virtual ~CSensorData() = default;

  virtual std::shared_ptr<CSensorData> Clone() const { return std::make_shared<CSensorData>(*this); }

  int GetKind() const { return m_nKind; }
  int GetStatus() const { return m_nStatus; }
  DWORD GetTimeStamp() const { return m_dwTimeStamp; }
  void SetKind(int kind) { m_nKind = kind; }
  void SetStatus(int status) { m_nStatus = status; }
  void SetTimeStamp(DWORD tick) { m_dwTimeStamp = tick; }

 private:
  int m_nKind = kNoKind;
  int m_nStatus = eSensorDataNoData;
  DWORD m_dwTimeStamp = 0;
};
