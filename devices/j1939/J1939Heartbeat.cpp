#include "devices/j1939/J1939Heartbeat.h"

#include <algorithm>
#include <vector>

namespace {
// Only the I/O manager thread touches the list.
std::vector<CJ1939HeartbeatClient*>& Clients() {
  static std::vector<CJ1939HeartbeatClient*> clients;
  return clients;
}
int g_nPublishing = 0;
}  // namespace

void AddJ1939HeartbeatClient(CJ1939HeartbeatClient* client) { Clients().push_back(client); }

void RemoveJ1939HeartbeatClient(CJ1939HeartbeatClient* client) {
  auto& clients = Clients();
  auto it = std::find(clients.begin(), clients.end(), client);
  if (it == clients.end()) return;
  if (g_nPublishing > 0) {
    *it = nullptr;  // compacted when the heartbeat ends
  } else {
    clients.erase(it);
  }
}

void PublishJ1939Heartbeat() {
  auto& clients = Clients();
  ++g_nPublishing;
  const size_t count = clients.size();
  for (size_t i = 0; i < count && i < clients.size(); ++i) {
    if (clients[i]) clients[i]->OnHeartbeat();
  }
  if (--g_nPublishing == 0) clients.erase(std::remove(clients.begin(), clients.end(), nullptr), clients.end());
}
