#pragma once
// A handler on a byte stream that the I/O manager appended before the calculator was built: it
// keeps the sink a device set connects to it, for the device-set tests.

#include <utility>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/iomanager/SerialPositionSource.h"

class CFakeSerialPositionSource : public CDeviceHandlerBase, public CSerialPositionSource {
 public:
  explicit CFakeSerialPositionSource(EKind kind)
      : CDeviceHandlerBase(CDeviceHandlerConnectionInfo(1, CSoftwareVersionPair{}, 255, "SerialSource", 2, false, 0)),
        m_eKind(kind) {}
  EKind GetPositionSourceKind() const override { return m_eKind; }
  void ConnectGNSSSink(CGNSSSink sink) override { m_gnss = std::move(sink); }
  void ConnectTotalStationSink(CTotalStationSink sink) override { m_station = std::move(sink); }

  EKind m_eKind;
  CGNSSSink m_gnss;
  CTotalStationSink m_station;
};
