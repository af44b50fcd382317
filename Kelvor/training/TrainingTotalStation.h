#pragma once
// The tracking total station of a training machine, played on the training bus in the form its
// handler reads from a real one: the radio module on the harness (a Crelvane device at address
// 0x9C that claims its address, tells its versions, answers the friend request and the radio
// commands as a configured 900 MHz radio), and at the far end of its link the instrument, which
// answers the text commands the program sends in PGN 0xFFD2 (single frames or broadcast
// transfers) and, once tracking is started, measures the target on the machine: the position
// generator's first point, seen from a station set up beside the place where the machine first
// stands.
//
// The frames the program sends arrive through OnBusFrame (the training port's transmit observer,
// under the port's lock: it only notes them); Step answers them and sends the measurements, on
// the CAN generator worker's thread. Once the handler has configured the radio and waits for the
// operator, the station asks for the instrument's start as the operator would.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "devices/can/CANFrame.h"
#include "host/win/WinTypes.h"

namespace training {

inline constexpr uint8_t kTrainingRadioAddress = 0x9C;
inline constexpr uint8_t kTrainingRadioEcuType = 35;  // a 900 MHz radio
// Where the instrument stands from the machine's first position (east, north, height), metres.
inline constexpr double kTrainingStationOffset[3] = {-30.0, -40.0, -1.0};

class CTrainingTotalStation {
 public:
  using FrameSender = std::function<bool(const CCANFrame& frame)>;
  // Asks for the instrument's start (the operator's request).
  using StartRequester = std::function<void()>;
  // Tells the direction of travel, forward or not, as the operator selects it on a machine whose
  // one target cannot tell it.
  using DirectionReporter = std::function<void(bool forward)>;

  // prismConstant: the one the handler adds to every distance (metres).
  CTrainingTotalStation(FrameSender sender, StartRequester start, DirectionReporter direction, double prismConstant);

  // A frame the program sent on the bus. Any thread; only notes what it needs.
  void OnBusFrame(const CCANFrame& frame);
  // The radio's address claim (at start, and again when asked).
  void SendClaim(DWORD now);
  // Answers what came since the last step and, while tracking, measures the target when a
  // measurement is due. `placed` is false while the machine stands nowhere yet; speed is the
  // machine's (negative backwards): each time it sets off in the other direction, that direction
  // is told.
  void Step(DWORD now, const C3DCoord& target, bool placed, double speed);

  // The measurement of the target from the station: horizontal angle (radians from north,
  // clockwise), zenith angle (radians) and slope distance (metres), such that the handler's
  // reduction gives the target back.
  static void Measure(const C3DCoord& station, const C3DCoord& target, double prismConstant, double& horizontal,
                      double& zenith, double& distance);

  bool IsTracking() const { return m_bTracking; }
  const C3DCoord& GetStation() const { return m_station; }

 private:
  void OnRadioCommand(const CCANFrame& frame);
  void OnInstrumentCommand(const std::string& text, DWORD now, const C3DCoord& target, bool placed);
  void SendRadioAnswer(const std::vector<uint8_t>& bytes);
  void SendProprietaryB(const std::vector<uint8_t>& bytes);
  void SendInstrumentBytes(const std::vector<uint8_t>& bytes);
  void SendText(const std::string& text) { SendInstrumentBytes(std::vector<uint8_t>(text.begin(), text.end())); }

  FrameSender m_sender;
  StartRequester m_start;
  DirectionReporter m_direction;
  double m_dPrismConstant;
  DWORD m_dwNow = 0;

  // Noted by OnBusFrame, taken by Step.
  std::mutex m_lock;
  bool m_bClaimDue = false;
  bool m_bVersionsDue = false;
  bool m_bFriendDue = false;
  uint8_t m_bDisplayAddress = 0xFF;
  std::deque<CCANFrame> m_radioCommands;
  std::deque<std::string> m_instrumentCommands;
  bool m_bReceiving = false;  // a broadcast transfer of a command is coming in
  uint32_t m_dwSize = 0;
  std::vector<uint8_t> m_transfer;

  // Step's own.
  uint8_t m_bNetworkNumber = 1;
  uint8_t m_bStationId = 1;
  uint8_t m_bQYJMode = 4;
  uint8_t m_bBaseRadioMode = 0x40 | 3;  // total-station capability, mode 3
  int m_nDirection = 0;                 // the one last told: 1 forward, -1 backwards, 0 none yet
  bool m_bStartDue = false;
  DWORD m_dwStartAt = 0;
  bool m_bTracking = false;
  bool m_bStationSet = false;
  C3DCoord m_station;
  DWORD m_dwLastMeasurement = 0;
};

}  // namespace training
