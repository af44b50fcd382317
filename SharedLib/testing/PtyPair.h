#pragma once
// Tests only: a pseudo-terminal pair standing for a serial device. The port under test opens the
// slave side as COM<n>; the test plays the device on the master side.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/comm/SerialPort.h"
#include "host/win/WinTypes.h"

class CPtyPair {
 public:
  explicit CPtyPair(int portNumber) : m_iPort(portNumber) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
    host::SetSerialPortDevice(portNumber, ptsname(m_master));
  }
  ~CPtyPair() {
    host::SetSerialPortDevice(m_iPort, "");
    if (m_master >= 0) close(m_master);
  }
  CPtyPair(const CPtyPair&) = delete;
  CPtyPair& operator=(const CPtyPair&) = delete;

  // What the port sent, waiting up to 2 s for `count` bytes.
  std::vector<BYTE> Receive(size_t count) {
    std::vector<BYTE> bytes;
    for (int round = 0; round < 2000 && bytes.size() < count; ++round) {
      pollfd p{m_master, POLLIN, 0};
      if (poll(&p, 1, 1) <= 0) continue;
      BYTE buffer[4096];
      const ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
  // Waits (real time, at most the time-out) until the port has sent bytes not yet read; false
  // when none came.
  bool WaitForBytes(int timeoutMs) {
    pollfd p{m_master, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
  }
  // Whatever the port has sent so far, without waiting.
  std::vector<BYTE> ReceiveAvailable() {
    std::vector<BYTE> bytes;
    BYTE buffer[4096];
    for (ssize_t n; (n = read(m_master, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  bool Ok() const { return m_master >= 0; }

 private:
  int m_iPort;
  int m_master = -1;
};
