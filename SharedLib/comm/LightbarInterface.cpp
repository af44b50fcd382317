#include "SharedLib/comm/LightbarInterface.h"

#include <algorithm>
#include <cstdio>

#include "SharedLib/trace/Trace.h"
#include "host/presenter/LightbarLeds.h"

namespace lightbar {

WORD Crc16(const BYTE* data, size_t size) {
  WORD crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<WORD>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<WORD>((crc << 1) ^ 0x1021) : static_cast<WORD>(crc << 1);
  }
  return crc;
}

std::vector<BYTE> BuildFrame(BYTE destination, BYTE source, WORD command, const std::vector<BYTE>& payload) {
  const size_t length = std::min<size_t>(payload.size(), 255);
  std::vector<BYTE> frame;
  frame.reserve(10 + length);
  for (BYTE b : {BYTE{0x6B}, BYTE{0xD6}, destination, source, static_cast<BYTE>(length), BYTE{0},
                 static_cast<BYTE>(command & 0xFF), static_cast<BYTE>(command >> 8)})
    frame.push_back(b);
  for (size_t i = 0; i < length; ++i) frame.push_back(payload[i]);
  const WORD crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<BYTE>(crc >> 8));
  frame.push_back(static_cast<BYTE>(crc & 0xFF));
  return frame;
}

std::vector<BYTE> BuildLedPayload(BYTE value, DWORD mask) {
  const BYTE brightness = static_cast<BYTE>(std::min(value * 4, 255));
  std::vector<BYTE> payload;
  for (int bit = 0; bit < 32; ++bit) {
    if (!(mask & (1u << bit))) continue;
    payload.push_back(brightness);
    payload.push_back(static_cast<BYTE>(bit + 1));
  }
  return payload;
}

}  // namespace lightbar

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

}  // namespace

CQM_ExternalLightbarInterface::CQM_ExternalLightbarInterface(BYTE portNumber, BYTE ownIdentifier)
    : m_byPortNumber(portNumber), m_byOwnIdentifier(ownIdentifier) {}

CQM_ExternalLightbarInterface::~CQM_ExternalLightbarInterface() {
  if (m_port.IsOpen()) m_port.Close();
}

bool CQM_ExternalLightbarInterface::Open() {
  if (m_byPortNumber == 0) {
    WriteTraceIfEnabled(kInfo, "Lightbar disabled");
    return false;
  }
  char name[16];
  std::snprintf(name, sizeof name, "COM%u:", static_cast<unsigned>(m_byPortNumber));
  if (!m_port.Open(std::string(name), 0)) {
    if (IsMissingPort(GetLastError())) {
      if (FirstReportOfMissingPort("Lightbar"))
        WriteTraceIfEnabled(kInfo, "Lightbar CommPort %s is not on this machine - no external lightbar", name);
      return false;
    }
    WriteTraceIfEnabled(kError, "Lightbar CommPort FAILED to open successfully on %s", name);
    WriteTraceIfEnabled(kError, "Lightbar CommPort FAILED to open successfully");
    return false;
  }
  WriteTraceIfEnabled(kInfo, "Lightbar CommPort opened on %s", name);
  Configure();
  AllOff(lightbar::kAllUnits);
  WriteTraceIfEnabled(kInfo, "Lightbar CommPort opened successfully");
  return true;
}

bool CQM_ExternalLightbarInterface::Configure() {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  bool ok = m_port.GetState(&dcb);
  dcb.BaudRate = CBR_38400;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fTXContinueOnXoff = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 0;
  ok = m_port.SetState(dcb) && ok;
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = 5;
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 0;
  return m_port.SetTimeouts(timeouts) && ok;
}

bool CQM_ExternalLightbarInterface::Send(BYTE address, WORD command, const std::vector<BYTE>& payload) {
  if (!m_port.IsOpen()) return false;
  const std::vector<BYTE> frame = lightbar::BuildFrame(address, m_byOwnIdentifier, command, payload);
  DWORD written = 0;
  return m_port.Write(frame.data(), static_cast<DWORD>(frame.size()), &written) == CQM_CommPort::kDone;
}

void CQM_ExternalLightbarInterface::AllOff(BYTE address, BYTE) { Send(address, lightbar::kCommandLeds, {}); }

bool CQM_ExternalLightbarInterface::SetLeds(BYTE address, BYTE value, DWORD mask) {
  return Send(address, lightbar::kCommandLeds, lightbar::BuildLedPayload(value, mask));
}

bool CQM_ExternalLightbarInterface::SendUnitAddress(BYTE unitAddress) {
  return Send(lightbar::kAllUnits, lightbar::kCommandUnitAddress, {unitAddress});
}

void RunLightbarSweepStep(CQM_LightbarInterface& lightbar, int step, bool direction, const CLightbarSweepUnit* units,
                          size_t unitCount) {
  static constexpr DWORD kSegments[] = {lightbar::kSegment1, lightbar::kSegment2, lightbar::kSegment3, lightbar::kCentre,
                                        lightbar::kSegment5, lightbar::kSegment6, lightbar::kSegment7};
  if (step >= 0 && step <= 6) {
    lightbar.AllOff(lightbar::kAllUnits);
    for (size_t i = 0; units && i < unitCount; ++i) {
      const int segment = units[i].m_bInverted == direction ? step : 6 - step;
      lightbar.SetLeds(units[i].m_byAddress, units[i].m_byValue, kSegments[segment]);
    }
  } else if (step == 7 || step == 9) {
    lightbar.SetLeds(lightbar::kAllUnits, 15, lightbar::kAllLeds);
  } else if (step == 8 || step == 10) {
    lightbar.AllOff(lightbar::kAllUnits);
  }
}

void CQM_BuiltInLightbarInterface::AllOff(BYTE, BYTE) { host::SetBuiltInLightbarLeds(0, 0); }

bool CQM_BuiltInLightbarInterface::SetLeds(BYTE, BYTE value, DWORD mask) {
  host::SetBuiltInLightbarLeds(mask, value);
  return true;
}
