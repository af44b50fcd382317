#include "devices/testing/CANStreamGateway.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "host/comm/SerialPort.h"

namespace testing_can {

CCANStreamGateway::CCANStreamGateway(const std::string& busName, const HW::CScrambleTable& table)
    : m_table(table), m_decoder(table) {
  m_pNode = host::CVirtualCANBus::Get(busName)->Attach("gateway");
}

std::unique_ptr<CCANStreamGateway> CCANStreamGateway::ListenTcp(const std::string& busName,
                                                                const HW::CScrambleTable& table) {
  std::unique_ptr<CCANStreamGateway> gateway(new CCANStreamGateway(busName, table));
  WSADATA data;
  gateway->m_bSocketsStarted = WSAStartup(0x0202, &data) == 0;
  gateway->m_listener = ws::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (ws::bind(gateway->m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ws::listen(gateway->m_listener, 4) != 0)
    return nullptr;
  int length = sizeof address;
  ws::getsockname(gateway->m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  gateway->m_nTcpPort = ntohs(address.sin_port);
  u_long nonBlocking = 1;
  ioctlsocket(gateway->m_listener, FIONBIO, &nonBlocking);
  gateway->m_thread = std::thread([g = gateway.get()] { g->Run(); });
  return gateway;
}

std::unique_ptr<CCANStreamGateway> CCANStreamGateway::OpenPty(const std::string& busName, int comPort,
                                                              const HW::CScrambleTable& table) {
  std::unique_ptr<CCANStreamGateway> gateway(new CCANStreamGateway(busName, table));
  gateway->m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (gateway->m_nMaster < 0 || grantpt(gateway->m_nMaster) != 0 || unlockpt(gateway->m_nMaster) != 0) return nullptr;
  gateway->m_nComPort = comPort;
  host::SetSerialPortDevice(comPort, ptsname(gateway->m_nMaster));
  gateway->m_bConnected = true;
  gateway->m_thread = std::thread([g = gateway.get()] { g->Run(); });
  return gateway;
}

CCANStreamGateway::~CCANStreamGateway() {
  m_bStop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_client != INVALID_SOCKET) closesocket(m_client);
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  if (m_bSocketsStarted) WSACleanup();
  if (m_nMaster >= 0) {
    host::SetSerialPortDevice(m_nComPort, "");
    close(m_nMaster);
  }
  if (m_pNode) m_pNode->Detach();
}

void CCANStreamGateway::Inject(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_vecInject.insert(m_vecInject.end(), bytes.begin(), bytes.end());
}

void CCANStreamGateway::DropConnection() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bDrop = true;
}

void CCANStreamGateway::Run() {
  while (!m_bStop) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool CCANStreamGateway::WritePeer(const uint8_t* bytes, size_t count) {
  if (m_nMaster >= 0) {
    size_t done = 0;
    for (int tries = 0; done < count && tries < 500; ++tries) {
      const ssize_t written = write(m_nMaster, bytes + done, count - done);
      if (written > 0)
        done += static_cast<size_t>(written);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done == count;
  }
  if (m_client == INVALID_SOCKET) return false;
  size_t done = 0;
  for (int tries = 0; done < count && tries < 500; ++tries) {
    const int sent = ws::send(m_client, reinterpret_cast<const char*>(bytes + done), static_cast<int>(count - done), 0);
    if (sent > 0)
      done += static_cast<size_t>(sent);
    else if (WSAGetLastError() == WSAEWOULDBLOCK)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      return false;
  }
  return done == count;
}

void CCANStreamGateway::OnStreamFrame(const CCANFrame& frame) {
  host::VirtualCANFrame out;
  out.id = frame.id;
  out.extended = frame.extended;
  out.length = frame.length;
  std::memcpy(out.data, frame.data, 8);
  m_pNode->Send(out);
  ++m_nFromStream;
}

void CCANStreamGateway::Pump() {
  std::vector<uint8_t> inject;
  bool drop = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    inject.swap(m_vecInject);
    drop = m_bDrop;
    m_bDrop = false;
  }
  if (m_listener != INVALID_SOCKET) {
    if (drop && m_client != INVALID_SOCKET) {
      closesocket(m_client);
      m_client = INVALID_SOCKET;
      m_bConnected = false;
    }
    if (m_client == INVALID_SOCKET) {
      const SOCKET accepted = ws::accept(m_listener, nullptr, nullptr);
      if (accepted != INVALID_SOCKET) {
        m_client = accepted;
        m_decoder.Reset();
        ++m_nConnections;
        m_bConnected = true;
      }
    }
  }
  if (drop && m_nMaster >= 0) {
    close(m_nMaster);
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_nMaster >= 0 && grantpt(m_nMaster) == 0 && unlockpt(m_nMaster) == 0)
      host::SetSerialPortDevice(m_nComPort, ptsname(m_nMaster));
    m_decoder.Reset();
    ++m_nConnections;
  }
  if (!inject.empty()) WritePeer(inject.data(), inject.size());

  // Stream to bus.
  for (;;) {
    int read = -1;
    if (m_nMaster >= 0) {
      read = static_cast<int>(::read(m_nMaster, m_decoder.FreeSpace(), m_decoder.FreeSize()));
    } else if (m_client != INVALID_SOCKET) {
      read = ws::recv(m_client, reinterpret_cast<char*>(m_decoder.FreeSpace()), static_cast<int>(m_decoder.FreeSize()), 0);
      if (read == 0) {  // the port closed its end
        closesocket(m_client);
        m_client = INVALID_SOCKET;
        m_bConnected = false;
      }
    }
    if (read <= 0) break;
    m_decoder.Commit(static_cast<size_t>(read), [this](const CCANFrame& frame) { OnStreamFrame(frame); });
  }

  // Bus to stream; frames arriving while no peer is connected are lost, as on a real gateway.
  host::VirtualCANEntry entry;
  while (m_pNode->Receive(&entry)) {
    if (entry.kind != host::ECANEntryKind::Frame || entry.echo) continue;
    CCANFrame frame;
    frame.id = entry.frame.id;
    frame.extended = entry.frame.extended;
    frame.length = entry.frame.length;
    std::memcpy(frame.data, entry.frame.data, 8);
    uint8_t record[HW::kStreamRecordSize];
    HW::EncodeStreamRecord(frame, m_table, [this] { return (m_dwRandom = m_dwRandom * 1103515245u + 12345u) >> 16; },
                           record);
    WritePeer(record, sizeof record);
  }
}

}  // namespace testing_can
