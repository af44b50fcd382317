#pragma once
// A device handler on a byte stream (a serial line, a GPS server's connection, a recording played
// back or a simulator) whose positions stand in for a CAN positioning sensor's in the machine's
// position calculator. The serial handlers are built before the calculator (SerialHandlerFactory.h);
// the calculator's device set looks in the handler list for a source of the kind its machine uses
// and, when it finds one, connects its entry to that source instead of building the CAN sensor of
// that role, so that one role never takes positions from two sources.
//
// I/O manager thread: a source calls its sink where it decodes its data; connecting happens while
// the calculator is built.

#include <functional>
#include <memory>
#include <vector>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/sensors/SensorData.h"

class CSerialPositionSource {
 public:
  enum class EKind { eGNSSReceiver, eTotalStation };
  // A GNSS receiver's antenna positions (CGPSPositionData, system device 1 the master's, 2 the
  // second antenna's).
  using CGNSSSink = std::function<void(const CSensorData&)>;
  // A total station's target readings, their status codes those of the calculators (12 at the
  // bench, 13 tracking).
  using CTotalStationSink = std::function<void(const CQYJSensorData&)>;

  virtual ~CSerialPositionSource() = default;
  virtual EKind GetPositionSourceKind() const = 0;
  // False for a source that must not take the role from the machine's CAN sensor (it is found
  // as no source at all).
  virtual bool TakesPositioningRole() const { return true; }
  // From now on the source's positions go to the sink; an empty sink disconnects. A source of
  // the other kind ignores it.
  virtual void ConnectGNSSSink(CGNSSSink) {}
  virtual void ConnectTotalStationSink(CTotalStationSink) {}
};

// The first handler of the list that is a source of that kind; null when there is none.
CSerialPositionSource* FindSerialPositionSource(const std::vector<std::unique_ptr<CDeviceHandlerBase>>& handlers,
                                                CSerialPositionSource::EKind kind);
