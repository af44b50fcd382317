#pragma once
// The tracking total station's radio module and, at the far end of its link, the instrument, on
// a test's J1939 bus. The radio is a Crelvane device (claim, friend response with its ECU type,
// device info) that answers the radio commands (proprietary-A 0xE2 0x77 ...) as a configured
// radio of its band would, each answer replaceable or silenced. The instrument takes the text
// commands the display broadcasts in PGN 0xFFD2 and answers each from a script (a default one
// plays a start, search and tracking that succeed); once tracking is started it streams tracking
// packets at about 6 Hz. Everything it sends travels as data messages (0xD5, 0x28, length, bytes)
// cut at random places, one to `m_nMaxPiece` bytes each. CQYJRadioBench runs it beside the
// handler: it hands the radio every frame the display sent, the transport frames too.

#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "devices/testing/EmulatedCrelvaneDevice.h"

namespace testing_can {

class CEmulatedQYJRadio : public CEmulatedCrelvaneDevice {
 public:
  static constexpr uint8_t kAddress = 0x9C;
  static const uint64_t kName;

  // ecuType: 44 or 48 a 2400 MHz radio, 35 or 36 a 900 MHz one, 37 a 450 MHz one.
  explicit CEmulatedQYJRadio(uint8_t ecuType, uint8_t address = kAddress, uint64_t name = kName);

  void Periodic(DWORD now) override;
  // Every frame the display sent (the radio's commands come through OnDisplayFrame as well).
  void OnDisplayTransport(const CCANFrame& frame);

  // The radio's answer to a command code, replacing the default (an empty list: no answer).
  void SetRadioAnswers(uint8_t code, std::vector<std::vector<uint8_t>> answers) {
    m_mapRadio[code] = std::move(answers);
  }
  // The instrument's answers (without their 0x04 end byte) to a command text, replacing the
  // default ones.
  void Script(const std::string& command, std::vector<std::string> answers) {
    m_mapScript[command] = std::move(answers);
  }
  // Bytes the instrument sends at once, as they are.
  void SendFromInstrument(const std::vector<uint8_t>& bytes);
  void SendText(const std::string& text);

  // What the radio and the instrument were sent.
  std::vector<uint8_t> m_vecRadioCommands;
  std::vector<std::string> m_vecInstrumentCommands;

  // The radio's configuration, what its default answers report.
  uint8_t m_bNetworkNumber = 1;
  uint8_t m_bStationId = 1;
  uint8_t m_bQYJMode = 4;
  uint8_t m_bBaseRadioMode = 0x40 | 3;  // QYJ capability, mode 3
  bool m_bIvra = false;
  uint8_t m_bModule = 0;
  uint8_t m_bAvailableModules = 0x03;

  // The instrument's station (words 2, 3, 37 to 39) and tracking.
  std::string m_strStation = "2=STN1\r\n3=1.500\r\n37=2000.000\r\n38=1000.000\r\n39=100.000";
  int m_nStatus = 69;                // 0x45: a valid measurement, locked on
  uint32_t m_dwHorizontal = 785398;  // 1e-6 rad
  uint32_t m_dwZenith = 1570796;
  uint32_t m_dwDistance = 25000;  // 1e-3 m
  bool m_bTracking = false;
  bool m_bInstrumentSilent = false;
  size_t m_nMaxPiece = 20;

 protected:
  void OnCommand(const CCANFrame& frame) override;

 private:
  void Answer(const std::vector<uint8_t>& bytes);
  std::vector<std::vector<uint8_t>> DefaultRadioAnswers(uint8_t code) const;
  void OnInstrumentCommand(const std::vector<uint8_t>& message);
  std::vector<std::string> DefaultScript(const std::string& command);
  void SendData(const std::vector<uint8_t>& message);

  std::map<uint8_t, std::vector<std::vector<uint8_t>>> m_mapRadio;
  std::map<std::string, std::vector<std::string>> m_mapScript;
  std::deque<uint8_t> m_stream;  // the instrument's bytes not yet sent
  std::mt19937 m_random{7};
  DWORD m_dwLastPacket = 0;
  // The display's broadcast being received.
  bool m_bReceiving = false;
  uint32_t m_dwSize = 0;
  std::vector<uint8_t> m_vecBytes;
};

class CQYJRadioBench {
 public:
  explicit CQYJRadioBench(CEmulatedQYJRadio& radio) : m_radio(radio) { m_devices.Add(radio); }
  // Epochs of 10 ms.
  void Run(DWORD milliseconds);

  CEmulatedQYJRadio& m_radio;
  CCrelvaneDeviceBench m_devices;

 private:
  size_t m_nSeen = 0;  // frames of m_devices.m_vecSent already handed to the radio
};

}  // namespace testing_can
