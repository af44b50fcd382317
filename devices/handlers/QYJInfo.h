#pragma once
// What the tracking total station's handler publishes besides its readings: the instrument's
// status record (CQYJInfo, a copy at most every 500 ms), the radio's band and network
// (CRadioInfo) and the radio's Ivra module (CIvraInfo). Lengths in metres, angles in radians;
// 1e308 is no value. Every publication is a copy, so receivers never share the handler's record.

#include <map>
#include <string>

#include "host/win/WinTypes.h"

struct CQYJStationInfo {
  double m_dInstrumentHeight = 1e308;
  double m_dScaleFactor = 1e308;
  double m_dX = 1e308;  // east
  double m_dY = 1e308;  // north
  double m_dZ = 1e308;
  BYTE m_bBatteryLevel = 255;  // 255 unknown
  std::string m_strId;         // at most 17 characters
  int m_nLevelStatus = 0;      // 0 not known, 1 compensator off, 2 on, 3 out of range or not level
  double m_dWord190 = 1e308;
  double m_dWord191 = 1e308;
  double m_dPrismConstant = 1e308;
};

class CQYJInfo {
 public:
  explicit CQYJInfo(DWORD tick = 0) : m_dwTick(tick) {}

  DWORD m_dwTick;
  CQYJStationInfo m_station;
  DWORD m_dwStatus = 0;  // the last tracking packet's status
  double m_dHorizontal = 1e308;
  double m_dZenith = 1e308;
  double m_dDistance = 1e308;
  double m_dTargetX = 1e308;
  double m_dTargetY = 1e308;
  double m_dTargetZ = 1e308;
  bool m_bInFullSearchWindow = false;
  double m_dWord21 = 1e308;
  double m_dWord192 = 1e308;
  double m_dWord193 = 1e308;
  double m_dWord11 = 1e308;
  double m_dReferenceX = 1e308;
  double m_dReferenceY = 1e308;
  double m_dReferenceZ = 1e308;
  std::string m_strReferenceId;
  int m_nMode = 0;
  int m_nState = 1;  // the handler's state (1 unknown)
  DWORD m_dwStateTick = 0;
  double m_dBenchHeight = 0;
  int m_nSearchState = 0;     // 0 none, 1 modified window, 2 full window
  int m_nBacksightState = 0;  // the serial handler clears state 4 after its time-out
};

class CRadioInfo {
 public:
  enum EBand : int { e450MHz = 1, e900MHz = 2, e2400MHz = 3, eUnknownBand = 6 };

  explicit CRadioInfo(DWORD tick) : m_dwTick(tick) {}
  CRadioInfo(int band, BYTE networkNumber, BYTE channel, DWORD tick)
      : m_dwTick(tick), m_nBand(band), m_bNetworkNumber(networkNumber), m_bChannel(channel) {}

  DWORD m_dwTick;
  int m_nBand = eUnknownBand;
  BYTE m_bNetworkNumber = 0;
  BYTE m_bChannel = 0;
  BYTE m_bSpare = 0;
  std::map<int, std::string> m_mapChannels;  // channel number to frequency text
};

class CIvraInfo {
 public:
  CIvraInfo() = default;
  CIvraInfo(BYTE valid, BYTE module, BYTE available) : m_bValid(valid), m_bModule(module), m_bAvailable(available) {}

  BYTE m_bValid = 0;         // 1 when the radio answered the module query
  BYTE m_bModule = 0xFF;     // the current module
  BYTE m_bAvailable = 0xFF;  // bit m: module m (0 to 2) can be selected
};
