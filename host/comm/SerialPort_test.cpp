#include "host/comm/SerialPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kReadWrite = 0xC0000000u;  // GENERIC_READ | GENERIC_WRITE
constexpr DWORD kReadOnly = 0x80000000u;
constexpr int kPort = 7;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A pseudo-terminal pair: the port opens the slave as COM7, the test plays the device on the
// master side.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(m_master, 0);
    ASSERT_EQ(grantpt(m_master), 0);
    ASSERT_EQ(unlockpt(m_master), 0);
    m_slavePath = ptsname(m_master);
    host::SetSerialPortDevice(kPort, m_slavePath);
    m_port = host::CreateSerialPortHandle(kPort, kReadWrite);
    ASSERT_NE(m_port, INVALID_HANDLE_VALUE) << GetLastError();
  }
  void TearDown() override {
    if (m_port != INVALID_HANDLE_VALUE) CloseHandle(m_port);
    host::SetSerialPortDevice(kPort, "");
    if (m_master >= 0) close(m_master);
  }

  void Feed(const std::string& bytes) { ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // The pty passes bytes on asynchronously; waits until the port has them queued.
  void WaitQueued(DWORD count) {
    auto start = Clock::now();
    COMSTAT stat{};
    DWORD errors;
    while (MsSince(start) < 2000) {
      ASSERT_TRUE(ClearCommError(m_port, &errors, &stat));
      if (stat.cbInQue >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the pty has no event to wait on
    }
    FAIL() << "only " << stat.cbInQue << " of " << count << " bytes arrived";
  }

  // Everything the port has sent to the device so far (waits up to 2 s for `count` bytes).
  std::string Drain(size_t count) {
    std::string out;
    auto start = Clock::now();
    char buf[4096];
    while (out.size() < count && MsSince(start) < 2000) {
      pollfd p{m_master, POLLIN, 0};
      poll(&p, 1, 10);
      ssize_t n = read(m_master, buf, sizeof buf);
      if (n > 0) out.append(buf, size_t(n));
    }
    return out;
  }

  void SetTimeouts(const COMMTIMEOUTS& t) { ASSERT_TRUE(SetCommTimeouts(m_port, &t)); }

  int m_master = -1;
  std::string m_slavePath;
  HANDLE m_port = INVALID_HANDLE_VALUE;
};

struct ReadCase {
  const char* name;
  COMMTIMEOUTS timeouts;
  std::string waiting;  // bytes queued before the read starts
  DWORD request;
  DWORD expected;
  long long minMs;  // the rule guarantees at least this wait
  long long maxMs;  // loose bound: the read did not wait for the wrong rule
};

TEST_F(SerialPortTest, ReadsEndAsTheTimeoutSetsSay) {
  const ReadCase cases[] = {
      {"(0,1,5) nothing: total 1x17+5", {0, 1, 5, 0, 0}, "", 17, 0, 22, 1000},
      {"(0,1,5) short: waits the total", {0, 1, 5, 0, 0}, "abcde", 17, 5, 22, 1000},
      {"(0,1,5) full count: at once", {0, 1, 5, 0, 0}, "0123456789abcdefg", 17, 17, 0, 1000},
      {"(2,0,250) nothing: the constant", {2, 0, 250, 0, 0}, "", 17, 0, 250, 2000},
      {"(2,0,250) short: the interval ends it", {2, 0, 250, 0, 0}, "abcde", 17, 5, 0, 200},
      {"(2,0,500)+write nothing", {2, 0, 500, 10, 100}, "", 17, 0, 500, 2000},
      {"(2,1,10) nothing: total 1x17+10", {2, 1, 10, 0, 0}, "", 17, 0, 27, 1000},
      {"(MAXDWORD,0,0) nothing: at once", {MAXDWORD, 0, 0, 0, 0}, "", 17, 0, 0, 500},
      {"(MAXDWORD,0,0) buffered: what is there", {MAXDWORD, 0, 0, 0, 0}, "abcde", 17, 5, 0, 500},
      {"(MAXDWORD,MAXDWORD,100) nothing: the constant", {MAXDWORD, MAXDWORD, 100, 0, 0}, "", 17, 0, 100, 1000},
      {"(MAXDWORD,MAXDWORD,2000) buffered: at once", {MAXDWORD, MAXDWORD, 2000, 0, 0}, "abcde", 17, 5, 0, 1000},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PurgeComm(m_port, PURGE_RXCLEAR));
    SetTimeouts(c.timeouts);
    if (!c.waiting.empty()) {
      Feed(c.waiting);
      WaitQueued(DWORD(c.waiting.size()));
    }
    char buf[64] = {};
    DWORD got = 99;
    auto start = Clock::now();
    ASSERT_TRUE(ReadFile(m_port, buf, c.request, &got, nullptr)) << GetLastError();
    long long elapsed = MsSince(start);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(std::string(buf, got), c.waiting.substr(0, got));
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LT(elapsed, c.maxMs);
  }
}

TEST_F(SerialPortTest, AllZeroTimeoutsWaitForTheFullCount) {
  SetTimeouts({0, 0, 0, 0, 0});
  Feed("abc");
  std::thread device([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // real time: the read must wait for it
    Feed("de");
  });
  char buf[8] = {};
  DWORD got = 0;
  auto start = Clock::now();
  EXPECT_TRUE(ReadFile(m_port, buf, 5, &got, nullptr));
  EXPECT_GE(MsSince(start), 140);
  device.join();
  EXPECT_EQ(std::string(buf, got), "abcde");
}

TEST_F(SerialPortTest, FirstByteRuleReturnsWhatCameWithTheFirstBytes) {
  SetTimeouts({MAXDWORD, MAXDWORD, 3000, 0, 0});
  std::thread device([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: the read has blocked by then
    Feed("xy");
  });
  char buf[17] = {};
  DWORD got = 0;
  auto start = Clock::now();
  EXPECT_TRUE(ReadFile(m_port, buf, sizeof buf, &got, nullptr));
  long long elapsed = MsSince(start);
  device.join();
  EXPECT_GE(elapsed, 90);
  EXPECT_LT(elapsed, 2500) << "returned when the first bytes came, not at the constant";
  EXPECT_GE(got, 1u);
  EXPECT_EQ(std::string(buf, got), std::string("xy").substr(0, got));
}

TEST_F(SerialPortTest, IntervalGapEndsAReadWithThePartSoFar) {
  SetTimeouts({50, 0, 5000, 0, 0});
  std::thread device([this] {
    Feed("abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // real time: a gap beyond the interval
    Feed("def");
  });
  char buf[10] = {};
  DWORD got = 0;
  auto start = Clock::now();
  EXPECT_TRUE(ReadFile(m_port, buf, sizeof buf, &got, nullptr));
  EXPECT_LT(MsSince(start), 550) << "the 50 ms gap ended the read, not the 5 s total";
  EXPECT_EQ(std::string(buf, got), "abc");

  EXPECT_TRUE(ReadFile(m_port, buf, sizeof buf, &got, nullptr));
  device.join();
  EXPECT_EQ(std::string(buf, got), "def");
}

TEST_F(SerialPortTest, ClosingTheHandleReleasesABlockedRead) {
  SetTimeouts({0, 0, 0, 0, 0});
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: the read has blocked by then
    CloseHandle(m_port);
  });
  char buf[10];
  DWORD got = 7;
  auto start = Clock::now();
  EXPECT_FALSE(ReadFile(m_port, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_OPERATION_ABORTED));
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(got, 0u);
  closer.join();
  m_port = INVALID_HANDLE_VALUE;

  m_port = host::CreateSerialPortHandle(kPort, kReadWrite);
  EXPECT_NE(m_port, INVALID_HANDLE_VALUE) << "the port is free again once the read has left";
}

TEST_F(SerialPortTest, PurgeWithAbortReleasesABlockedReadAndThePortStaysUsable) {
  SetTimeouts({0, 0, 0, 0, 0});
  std::thread purger([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: the read has blocked by then
    PurgeComm(m_port, PURGE_RXABORT | PURGE_RXCLEAR);
  });
  char buf[4] = {};
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(m_port, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_OPERATION_ABORTED));
  purger.join();

  Feed("wxyz");
  EXPECT_TRUE(ReadFile(m_port, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "wxyz");
}

TEST_F(SerialPortTest, WritesReachTheDeviceAndAFullQueueEndsAtTheWriteTimeout) {
  SetTimeouts({0, 0, 0, 0, 0});
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(m_port, "hello", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  EXPECT_TRUE(TransmitCommChar(m_port, '!'));
  EXPECT_EQ(Drain(6), "hello!");

  // Nobody reads the device side, so the queue fills and the write time-out (0 x n + 100) ends it.
  SetTimeouts({0, 0, 0, 0, 100});
  std::string big(1 << 20, 'x');
  auto start = Clock::now();
  EXPECT_TRUE(WriteFile(m_port, big.data(), DWORD(big.size()), &written, nullptr));
  EXPECT_GE(MsSince(start), 95);
  EXPECT_LT(MsSince(start), 3000);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());
}

TEST_F(SerialPortTest, StateRoundTripsAndRefusedSettingsChangeNothing) {
  DCB dcb{};
  ASSERT_TRUE(GetCommState(m_port, &dcb));
  EXPECT_EQ(dcb.fBinary, 1u);
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fParity = 1;
  dcb.fOutX = 1;
  dcb.fInX = 1;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.fOutxCtsFlow = 1;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  ASSERT_TRUE(SetCommState(m_port, &dcb)) << GetLastError();
  DCB back{};
  ASSERT_TRUE(GetCommState(m_port, &back));
  EXPECT_EQ(back.BaudRate, CBR_115200);
  EXPECT_EQ(back.ByteSize, 7);
  EXPECT_EQ(back.Parity, EVENPARITY);
  EXPECT_EQ(back.StopBits, TWOSTOPBITS);
  EXPECT_EQ(back.fParity, 1u);
  EXPECT_EQ(back.fOutX, 1u);
  EXPECT_EQ(back.fInX, 1u);
  EXPECT_EQ(back.fOutxCtsFlow, 1u);
  EXPECT_EQ(back.fRtsControl, RTS_CONTROL_HANDSHAKE);

  struct Refused {
    const char* name;
    void (*change)(DCB&);
  };
  const Refused refused[] = {
      {"baud without a termios speed", [](DCB& d) { d.BaudRate = CBR_14400; }},
      {"9 data bits", [](DCB& d) { d.ByteSize = 9; }},
      {"parity 5", [](DCB& d) { d.Parity = 5; }},
      {"1.5 stop bits with 8 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; d.ByteSize = 8; }},
      {"DSR flow control", [](DCB& d) { d.fOutxDsrFlow = 1; }},
      {"RTS toggle", [](DCB& d) { d.fRtsControl = RTS_CONTROL_TOGGLE; }},
      {"XON equal to XOFF", [](DCB& d) { d.XoffChar = d.XonChar; }},
      {"null stripping", [](DCB& d) { d.fNull = 1; }},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    DCB bad = back;
    r.change(bad);
    EXPECT_FALSE(SetCommState(m_port, &bad));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    DCB now{};
    ASSERT_TRUE(GetCommState(m_port, &now));
    EXPECT_EQ(std::memcmp(&now, &back, sizeof now), 0);
  }

  // The line the CAN-over-serial link sets up: 8N1, binary, no handshake, DTR and RTS off.
  DCB link = back;
  link.BaudRate = CBR_57600;
  link.ByteSize = 8;
  link.Parity = NOPARITY;
  link.StopBits = ONESTOPBIT;
  link.fOutxCtsFlow = link.fOutxDsrFlow = link.fOutX = link.fInX = 0;
  link.fDtrControl = DTR_CONTROL_DISABLE;
  link.fRtsControl = RTS_CONTROL_DISABLE;
  link.fTXContinueOnXoff = 1;
  EXPECT_TRUE(SetCommState(m_port, &link)) << GetLastError();
}

TEST_F(SerialPortTest, TimeoutsQueuePurgeAndLineCalls) {
  COMMTIMEOUTS t{2, 1, 10, 10, 100}, back{};
  SetTimeouts(t);
  ASSERT_TRUE(GetCommTimeouts(m_port, &back));
  EXPECT_EQ(std::memcmp(&t, &back, sizeof t), 0);
  EXPECT_TRUE(SetupComm(m_port, 4096, 4096));

  Feed("12345");
  WaitQueued(5);
  EXPECT_TRUE(PurgeComm(m_port, PURGE_RXCLEAR | PURGE_TXCLEAR));
  COMSTAT stat{};
  DWORD errors = 1;
  ASSERT_TRUE(ClearCommError(m_port, &errors, &stat));
  EXPECT_EQ(stat.cbInQue, 0u);
  EXPECT_EQ(errors, 0u);
  EXPECT_FALSE(PurgeComm(m_port, 0x10));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  ASSERT_TRUE(host::InjectSerialLineErrors(m_port, CE_FRAME | CE_OVERRUN));
  ASSERT_TRUE(ClearCommError(m_port, &errors, nullptr));
  EXPECT_EQ(errors, CE_FRAME | CE_OVERRUN);
  ASSERT_TRUE(ClearCommError(m_port, &errors, nullptr));
  EXPECT_EQ(errors, 0u) << "reading the errors clears them";

  EXPECT_TRUE(EscapeCommFunction(m_port, SETBREAK));
  EXPECT_TRUE(EscapeCommFunction(m_port, CLRBREAK));
  EXPECT_FALSE(EscapeCommFunction(m_port, 42));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  DWORD modem = 0xFF;
  EXPECT_TRUE(GetCommModemStatus(m_port, &modem));
}

TEST_F(SerialPortTest, WaitCommEventReportsDataAndIsReleasedByMaskChangeAndClose) {
  ASSERT_TRUE(SetCommMask(m_port, EV_RXCHAR | EV_ERR));
  DWORD mask = 0;
  ASSERT_TRUE(GetCommMask(m_port, &mask));
  EXPECT_EQ(mask, EV_RXCHAR | EV_ERR);

  std::thread device([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: the wait has blocked by then
    Feed("a");
  });
  DWORD events = 0;
  auto start = Clock::now();
  EXPECT_TRUE(WaitCommEvent(m_port, &events, nullptr));
  EXPECT_GE(MsSince(start), 90);
  EXPECT_EQ(events, EV_RXCHAR);
  device.join();
  PurgeComm(m_port, PURGE_RXCLEAR);

  host::InjectSerialLineErrors(m_port, CE_RXPARITY);
  EXPECT_TRUE(WaitCommEvent(m_port, &events, nullptr));
  EXPECT_EQ(events, EV_ERR);

  std::thread masker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: the wait has blocked by then
    SetCommMask(m_port, EV_RXCHAR);
  });
  events = 99;
  EXPECT_TRUE(WaitCommEvent(m_port, &events, nullptr));
  EXPECT_EQ(events, 0u) << "a mask change releases the wait with no event";
  masker.join();

  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: the wait has blocked by then
    CloseHandle(m_port);
  });
  EXPECT_FALSE(WaitCommEvent(m_port, &events, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_OPERATION_ABORTED));
  closer.join();
  m_port = INVALID_HANDLE_VALUE;
}

TEST_F(SerialPortTest, PortIsSignalledInAWaitWhileBytesAreQueued) {
  HANDLE other = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE set[] = {other, m_port};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 50), WAIT_TIMEOUT);
  Feed("z");
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 2000), WAIT_OBJECT_0 + 1);
  CloseHandle(other);
}

TEST_F(SerialPortTest, OpeningFailsAsOnWindows) {
  EXPECT_EQ(host::CreateSerialPortHandle(kPort, kReadWrite), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << "a port opens only once";

  EXPECT_EQ(host::CreateSerialPortHandle(0, kReadWrite), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  const host::testing::CTemporaryFolder folder("serial");
  ASSERT_FALSE(folder.Path().empty());
  std::string missing = folder.File("missing"), plain = folder.File("plain");
  host::SetSerialPortDevice(8, missing);
  EXPECT_EQ(host::CreateSerialPortHandle(8, kReadWrite), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  close(open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
  host::SetSerialPortDevice(8, plain);
  EXPECT_EQ(host::CreateSerialPortHandle(8, kReadWrite), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)) << "a file that is not a terminal is no port";
  host::SetSerialPortDevice(8, "");

  EXPECT_EQ(host::GetSerialPortDevice(3), "/dev/ttyS2");
  setenv("QUENRIX_COM3", m_slavePath.c_str(), 1);
  EXPECT_EQ(host::GetSerialPortDevice(3), m_slavePath);
  EXPECT_EQ(host::CreateSerialPortHandle(3, kReadWrite), INVALID_HANDLE_VALUE)
      << "the same device under another number is still the same port";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  unsetenv("QUENRIX_COM3");
}

TEST_F(SerialPortTest, BadHandlesAndAccessAreRefused) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DCB dcb{};
  EXPECT_FALSE(GetCommState(event, &dcb));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetCommMask(nullptr, EV_RXCHAR));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(event);

  HANDLE closed = m_port;
  CloseHandle(m_port);
  m_port = INVALID_HANDLE_VALUE;
  char c;
  DWORD got;
  EXPECT_FALSE(ReadFile(closed, &c, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(PurgeComm(closed, PURGE_RXCLEAR));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  m_port = host::CreateSerialPortHandle(kPort, kReadOnly);
  ASSERT_NE(m_port, INVALID_HANDLE_VALUE);
  DWORD written = 9;
  EXPECT_FALSE(WriteFile(m_port, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(written, 0u);
}

}  // namespace
