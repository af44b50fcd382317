// The correction links: a GGA sentence of any length and content wrapped as a QWZN packet, which
// must frame exactly (n + 8 bytes, its length byte n + 2) or be refused when it cannot; and the
// TCP client's receive over a loopback connection, which must hand on exactly the bytes the peer
// sent, however they are cut.

#include <cstdlib>
#include <cstring>
#include <string>

#include "SharedLib/buffer/Packetizer.h"
#include "devices/corrections/ClientSocket.h"
#include "devices/corrections/KQRSerialInputWorker.h"
#include "fuzz/FuzzSupport.h"

namespace {

void CheckPacket(const uint8_t* sentence, size_t n) {
  const std::vector<BYTE> packet = CKQRSerialInputWorker::BuildQWZNPacket(reinterpret_cast<const char*>(sentence), n);
  if (n > CKQRSerialInputWorker::kMaxQWZNSentence) {
    if (!packet.empty()) std::abort();
    return;
  }
  if (packet.size() != n + 8 || packet[3] != n + 2 || packet[5] != n) std::abort();
  CPacketizer packetizer;
  packetizer.AddBytes(packet.data(), packet.size());
  CDataCollectorPacket found;
  if (!packetizer.FindValidPacket(&found) || found.m_bType != 0xAB || found.m_bLength != n + 2 ||
      std::memcmp(found.m_abData + 2, sentence, n) != 0) {
    std::abort();
  }
}

// Sends the bytes from the server end of a loopback connection and receives them through the
// client, `chunk` bytes at a time.
void CheckReceive(const uint8_t* data, size_t size, int chunk) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return;
  SOCKET listener = ws::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (ws::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ws::listen(listener, 1) == 0 &&
      ws::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    CClientSocket client(ntohs(address.sin_port));
    client.SetReceiveTimeout(1000);
    if (client.Create(nullptr) && client.Connect()) {
      SOCKET server = ws::accept(listener, nullptr, nullptr);
      if (size > 0 && ws::send(server, reinterpret_cast<const char*>(data), static_cast<int>(size), 0) < 0) {
        std::abort();
      }
      closesocket(server);
      std::string received;
      std::vector<char> buffer(static_cast<size_t>(chunk));
      int count = 0;
      while (client.Receive(buffer.data(), chunk, &count)) received.append(buffer.data(), static_cast<size_t>(count));
      if (received != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
      if (client.IsConnected() || !client.HasSocket()) std::abort();  // the peer's close reopens
    }
  }
  closesocket(listener);
  WSACleanup();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // The first byte is the receive chunk size; the rest the sentence and the bytes sent.
  seeds.Add("gga", std::string("\x10$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"));
  seeds.Add("longest-qwzn", std::string(1, '\x40') + std::string(253, 'G'));
  seeds.Add("too-long-for-qwzn", std::string(1, '\x01') + std::string(254, 'G'));
  seeds.Add("corrections", std::string("\x07\xD3\x00\x13\x3E\xD0\x00\x03\x8A\x00\xFF", 11));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int chunk = data[0] == 0 ? 1 : data[0];
  CheckPacket(data + 1, size - 1);
  CheckReceive(data + 1, size - 1, chunk);
  return 0;
}
