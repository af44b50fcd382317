#pragma once
// The one interface through which every CAN adapter is opened, read, written and polled. All
// operations run on the I/O manager thread; failures are false results and lines in the "HAL"
// trace category, never exceptions.

#include "devices/can/CANFrame.h"
#include "host/win/WinTypes.h"

namespace HW {

class CCAN_PortBase {
 public:
  explicit CCAN_PortBase(int portNumber) : m_nPortNumber(portNumber) {}
  // A derived port closes itself in its own destructor (it is its own driver state).
  virtual ~CCAN_PortBase() = default;
  CCAN_PortBase(const CCAN_PortBase&) = delete;
  CCAN_PortBase& operator=(const CCAN_PortBase&) = delete;

  // False when already open or when the adapter cannot be reached.
  virtual bool Open() = 0;
  virtual bool Close() = 0;
  // Moves up to maxCount received frames, oldest first, into frames; *count is set to 0 first.
  // False on a closed port. Clears the receive event once the source is empty.
  virtual bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) = 0;
  // Hands the frames over in order and stops at the first one refused (then false); *sent counts
  // the accepted ones and is set to 0 first.
  virtual bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) = 0;
  // Fills what the adapter reports; false on a closed port.
  virtual bool GetStatus(CCANPortStatus& status) = 0;
  virtual void FlushReceiveQueue() {}
  // Signalled while received frames wait; null while the port is closed.
  virtual HANDLE GetReceiveEvent() = 0;
  virtual bool SetBitRate(int bitsPerSecond) {
    (void)bitsPerSecond;
    return false;
  }

  // The sample point as a fraction of the bit time; the point the port now uses, or -1 when the
  // adapter cannot set it.
  virtual double SetSamplePoint(double fraction) {
    (void)fraction;
    return -1.0;
  }
  // True for training mode's port, whose bus is the simulated machine.
  virtual bool IsTrainingMode() const { return false; }

  // The channel index, COM port number or stream channel that the port was made for.
  int GetPortNumber() const { return m_nPortNumber; }

 private:
  int m_nPortNumber;
};

}  // namespace HW
