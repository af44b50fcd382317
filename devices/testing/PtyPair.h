#pragma once
// A pseudo-terminal pair standing in for a serial device: the code under test opens the slave
// side as COM<n> (host::SetSerialPortDevice), the test plays the device on the master side.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/comm/SerialPort.h"
#include "host/win/WinTypes.h"

namespace testing_can {

class CPtyPair {
 public:
  explicit CPtyPair(int portNumber) : m_nPort(portNumber) {
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_nMaster >= 0 && grantpt(m_nMaster) == 0 && unlockpt(m_nMaster) == 0) {
      host::SetSerialPortDevice(portNumber, ptsname(m_nMaster));
      m_bOk = true;
    }
  }
  ~CPtyPair() {
    host::SetSerialPortDevice(m_nPort, "");
    if (m_nMaster >= 0) close(m_nMaster);
  }
  CPtyPair(const CPtyPair&) = delete;
  CPtyPair& operator=(const CPtyPair&) = delete;

  bool IsOk() const { return m_bOk; }
  bool Write(const std::vector<BYTE>& bytes) const {
    return write(m_nMaster, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // What the port under test wrote: waits (real time) up to `waitMs` for `count` bytes, then
  // takes what else is already there.
  std::vector<BYTE> ReadAtLeast(size_t count, int waitMs = 2000) const {
    std::vector<BYTE> bytes;
    for (int waited = 0; waited <= waitMs; ++waited) {
      pollfd p{m_nMaster, POLLIN, 0};
      if (poll(&p, 1, bytes.size() >= count ? 0 : 1) > 0) {
        BYTE buffer[1024];
        const ssize_t n = read(m_nMaster, buffer, sizeof buffer);
        if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
      } else if (bytes.size() >= count) {
        break;
      }
    }
    return bytes;
  }

 private:
  const int m_nPort;
  int m_nMaster = -1;
  bool m_bOk = false;
};

}  // namespace testing_can
