#include "devices/handlers/CrelvaneCANSensorDeviceHandler.h"

#include "SharedLib/time/VirtualTick.h"

bool CCrelvaneCANSensorDeviceHandler::ProcessSensorData(DWORD tick, const CJ1939Message& message) {
  if (!IsFromDevice(message) || message.GetPGN() != m_dwSensorPGN || !DecodeSensorData(tick, message)) return false;
  NoteDataReceived(tick);
  return true;
}

void CCrelvaneCANSensorDeviceHandler::SetConflict(bool conflicting) {
  if (conflicting) OnNoDataTimeout(GetCurrentTickCount());
  CCrelvaneCANDeviceHandlerDEPRECATED::SetConflict(conflicting);
}
