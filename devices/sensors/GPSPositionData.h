#pragma once
// A GNSS receiver's position for one epoch, as its handler hands it to the position calculator:
// the kind is the source receiver's system device (1 master, 2 slave); the time stamp is the
// tick of the epoch's last part and the receiver time the receiver's own running time in ms.
// The position is in metres (x and y the receiver's two coordinates, z the height); the quality
// is the program's position quality (0 unusable, 2 old, 3 autonomous, 4 DGPS, 5 float, 6 fixed,
// 7 SBAS, 8 location, 9 old by the receiver's flag). A measure-up result carries the statistics
// of the positions it averaged; every other reading carries an empty buffer. A record without a
// reading (no data, as constructed) has no position: all three coordinates absent.

#include <memory>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/sensors/SensorData.h"

class CGPSPositionData : public CSensorData {
 public:
  CGPSPositionData() = default;
  CGPSPositionData(int source, int status, DWORD tick) : CSensorData(source, status, tick) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }
  int GetGPSDataType() const override { return eGPSDataPosition; }

  DWORD m_dwReceiverTime = 0;
  int m_nQuality = 0;
  C3DCoord m_position = GetInvalidCoord();
  // Horizontal and vertical precision figures as the handler scales them; 4095 is unknown, which
  // a record holds until a reading fills it, so that an empty store never reads as precise.
  static constexpr WORD kUnknownPrecision = 4095;
  WORD m_wErrorEstimate1 = kUnknownPrecision;
  WORD m_wErrorEstimate2 = kUnknownPrecision;
  CAveraging3DCoordBuffer m_average;
  bool m_bPositionFlag = false;
  // The receiver's epoch counter (255 until the first epoch), its base-station state and base
  // flag, which say whether it runs on a P-RTK base.
  BYTE m_bEpochCounter = 255;
  uint32_t m_dwBaseStationState = 0;
  BYTE m_bBaseFlag = 0;
  // From a receiver that reports them: the attitude mode (1 none, 3 to 6 by the receiver's
  // calculation mode), the data-link level (0 to 14, 15 not available) and the GPS time of the
  // position (0 when the report carried none).
  int m_nAttitudeMode = 1;
  int m_nLinkLevel = 15;
  uint32_t m_dwGPSTimeOfWeekMs = 0;
  uint16_t m_wGPSWeek = 0;
};
