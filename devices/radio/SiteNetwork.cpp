#include "devices/radio/SiteNetwork.h"

#include <algorithm>
#include <cstdio>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"

namespace {

constexpr int32_t kPgnBox = 0xEF00;

void PutSerial(std::vector<uint8_t>& out, uint32_t serial) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(serial >> (8 * i)));
}

uint32_t GetSerial(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

// ---- physical layer ----

BB_QYXDirectCirronetPL::BB_QYXDirectCirronetPL(TraceCategory* category, BB_QYXNetworkLayerBase& network)
    : m_pCategory(category), m_network(network), m_broadcast(category, "Broadcast ", *this, kQYXBroadcast) {}

BB_QYXDirectCirronetPL::~BB_QYXDirectCirronetPL() {
  for (auto& link : m_links) link.reset();
}

unsigned BB_QYXDirectCirronetPL::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State1<BB_J1939MessageSub>::Start(now, parent, source);
  m_broadcast.Start(now, this, source);
  m_broadcast.Connect();
  const uint8_t query[1] = {9};  // network query, not acknowledged
  BB_QYXMessage m{};
  m.kind = kControlSendSiteMessage, m.time = now, m.priority = 2, m.internal = true;
  m.data = query, m.dataLength = 1;
  m_broadcast.Send(now, m);
  return 0;
}

void BB_QYXDirectCirronetPL::Stop(int64_t now) {
  for (int station = 1; station < 63; ++station)
    if (m_links[station]) RemoveLink(now, station);
  m_broadcast.Stop(now);
  ST_State1<BB_J1939MessageSub>::Stop(now);
}

void BB_QYXDirectCirronetPL::RemoveLink(int64_t now, int station) {
  std::unique_ptr<BB_QYXCirronetLL> link = std::move(m_links[station]);
  if (!link) return;
  m_network.LinkDisconnected(now, link.get());
  link->Stop(now);
}

BB_QYXCirronetLL* BB_QYXDirectCirronetPL::GetOrCreate(int64_t now, int station) {
  if (station < 1 || station > 62) return nullptr;
  auto& link = m_links[station];
  if (!link) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "Remote 0x%02X ", station);
    link = std::make_unique<BB_QYXCirronetLL>(m_pCategory, prefix, *this, station);
    link->Start(now, this, GetSource());
    link->Connect();
    m_network.LinkConnected(now, link.get());
  } else if (!link->IsConnected()) {
    link->Connect();
  }
  return link.get();
}

unsigned BB_QYXDirectCirronetPL::HandleJ1939Message(const BB_J1939MessageRecord& m) {
  if (m.pgn != kPgnBox || m.length < 8 || m.data[0] != 0xE4 || m.data[1] != 0x01) return kEventNone;
  const uint32_t n = m.length - 8;
  if (n <= 2 || m.data[8] != 0xE9) return kEventNone;
  const int c = m.data[9];
  if (c < 0x40) {
    if (BB_QYXCirronetLL* link = GetOrCreate(m.time, c)) link->ReceiveChunk(m.time, m.data + 11, n - 3);
  } else if (c >= 0x80 && c <= 0xBF) {
    if (n <= 6) return kEventNone;
    WriteCategoryTrace(m_pCategory, eTraceDebug, "Remote connected: 0x%X", c & 0x3F);
    GetOrCreate(m.time, c & 0x3F);
  } else if (c >= 0xC0) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "Remote disconnected: 0x%X", c & 0x3F);
    if (BB_QYXCirronetLL* link = Link(c & 0x3F); link && link->IsConnected()) link->Disconnect(m.time);
  }
  return kEventNone;
}

int BB_QYXDirectCirronetPL::SendChunk(int64_t now, int station, const uint8_t* chunk, uint32_t length) {
  BB_AddressRecord a{};
  a.kind = kControlReadAddresses, a.time = now;
  const int box = GetSource() && GetSource()->Control(a) == 0 && a.deviceAddress >= 0 ? a.deviceAddress : 0xFF;
  std::vector<uint8_t> out = {0xE3, 0x00, static_cast<uint8_t>(box), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9,
                              static_cast<uint8_t>(station & 0x3F), static_cast<uint8_t>(length)};
  out.insert(out.end(), chunk, chunk + length);
  WriteCategoryTrace(m_pCategory, eTraceDebug, "Sending data to cirronet %s",
                     FormatHexByteString(out.size(), out.data()).c_str());
  if (!GetSource()) return -1;
  BB_J1939MessageRecord r{};
  r.kind = kControlSendJ1939, r.time = now, r.priority = 6, r.pgn = kPgnBox, r.source = -1, r.destination = 255;
  r.data = out.data(), r.length = static_cast<uint32_t>(out.size());
  return GetSource()->Control(r);
}

void BB_QYXDirectCirronetPL::LinkTimedOut(int64_t now, int station) {
  if (station >= 1 && station <= 62) RemoveLink(now, station);
}

// ---- slave ----

BB_QYXSlave::~BB_QYXSlave() {
  if (m_pLink) m_pLink->SetReceive({});
}

void BB_QYXSlave::SendInternal(int64_t now, const std::vector<uint8_t>& data) {
  BB_QYXMessage m{};
  m.kind = kControlSendSiteMessage, m.time = now, m.priority = 2, m.internal = true, m.acknowledge = true;
  m.source = 0, m.destination = 0, m.data = data.data(), m.dataLength = static_cast<uint32_t>(data.size());
  Control(m);
}

void BB_QYXSlave::LinkConnected(int64_t now, BB_QYXCirronetLL* link) {
  m_pLink = link;
  link->SetReceive(BB_QYXCirronetLL::Receive(this, [](void* self, const BB_QYXMessage& m) {
    static_cast<BB_QYXSlave*>(self)->Receive(m);
  }));
  m_bNetwork = false;
  WriteCategoryTrace(m_pCategory, eTraceDebug, "Link layer connected: Link %d", link->GetLinkNumber());
  WriteCategoryTrace(m_pCategory, eTraceDebug, "Sending network query");
  SendInternal(now, {9});
  WriteCategoryTrace(m_pCategory, eTraceDebug, "Sending enumerate QXJ");
  SendInternal(now, {7});
}

void BB_QYXSlave::LinkDisconnected(int64_t now, BB_QYXCirronetLL* link) {
  WriteCategoryTrace(m_pCategory, eTraceDebug, "Link layer disconnected: Link %d", link ? link->GetLinkNumber() : -1);
  if (m_pLink) m_pLink->SetReceive({});
  m_pLink = nullptr;
  for (int number : m_nodes) m_unregistered(now, this, number);
  m_nodes.clear();
  m_registrations.clear();
  if (m_bNetwork) m_disconnected(now, this);
  m_bNetwork = false;
}

void BB_QYXSlave::Subscribe(int kind, ST_Subscription* node) {
  if (kind == kListSiteMessages) m_list.Subscribe(kind, node);
  else if (GetSource()) GetSource()->Subscribe(kind, node);
}

int BB_QYXSlave::Control(ST_Record& record) {
  if (record.kind != kControlSendSiteMessage) return GetSource() ? GetSource()->Control(record) : -1;
  if (!m_pLink) return -1;
  auto& m = static_cast<BB_QYXMessage&>(record);
  m.link = m_pLink->GetLinkNumber();
  m_pLink->Send(record.time, m);
  return 0;
}

void BB_QYXSlave::Receive(const BB_QYXMessage& m) {
  if (!m.internal) {
    m_list.Dispatch(m);
    return;
  }
  if (m.dataLength < 1) return;
  const uint8_t* d = m.data;
  const uint32_t len = m.dataLength;
  const int link = m_pLink ? m_pLink->GetLinkNumber() : -1;
  if (d[0] == 6 && len >= 8 && len >= d[7] + 8u) {
    const int number = d[2];
    const uint32_t serial = GetSerial(d + 3);
    const std::string name(reinterpret_cast<const char*>(d + 8), d[7]);
    if (d[1] == 2) {
      WriteCategoryTrace(m_pCategory, eTraceDebug, "QXJ initialized: Link %d, QXJ %d, Serial 0x%08X, Name '%s'", link,
                         number, serial, name.c_str());
      m_nodes.push_back(number);
      m_initialised(m.time, this, number, serial, name);
    } else if (d[1] == 1) {
      WriteCategoryTrace(m_pCategory, eTraceDebug, "QXJ unregistered: Link %d, QXJ %d, Serial 0x%08X, Name '%s'", link,
                         number, serial, name.c_str());
      m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), number), m_nodes.end());
      m_unregistered(m.time, this, number);
    }
  } else if (d[0] == 10 && len >= 7 && len >= d[6] + 7u && !m_bNetwork) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "Network layer connected: Link %d", link);
    m_iNetworkId = d[1];
    m_uNetworkValue = GetSerial(d + 2);
    const char* name = reinterpret_cast<const char*>(d + 7);
    m_networkName.assign(name, std::find(name, name + d[6], '\0'));
    m_bNetwork = true;
    m_connected(m.time, this);
  }
}

BB_QYXSlaveRegistration* BB_QYXSlave::Register(int64_t now, int number, uint32_t serial, const std::string& name) {
  const std::string cut = name.substr(0, 50);
  WriteCategoryTrace(m_pCategory, eTraceDebug, "Register: QXJ %d, Serial 0x%08X, Name '%s'", number, serial,
                     name.c_str());
  auto& slot = m_registrations[number];
  slot = std::make_unique<BB_QYXSlaveRegistration>(this, number, serial);
  std::vector<uint8_t> reg = {1, static_cast<uint8_t>(number)};
  PutSerial(reg, serial);
  reg.push_back(static_cast<uint8_t>(cut.size()));
  reg.insert(reg.end(), cut.begin(), cut.end());
  SendInternal(now, reg);
  std::vector<uint8_t> follow = {11, static_cast<uint8_t>(number)};
  PutSerial(follow, serial);
  SendInternal(now, follow);
  return slot.get();
}

bool BB_QYXSlave::Unregister(int64_t now, int number) {
  WriteCategoryTrace(m_pCategory, eTraceDebug, "Unregister: QXJ %d", number);
  auto it = m_registrations.find(number);
  if (it == m_registrations.end()) return false;  // nothing registered under that number
  if (m_pLink) {
    std::vector<uint8_t> data = {3, static_cast<uint8_t>(number)};
    PutSerial(data, it->second->GetSerial());
    SendInternal(now, data);
  }
  m_registrations.erase(it);
  return true;
}

// ---- manager ----

BB_QYXSlaveManager::~BB_QYXSlaveManager() { m_slaves.clear(); }

void BB_QYXSlaveManager::LinkConnected(int64_t now, BB_QYXCirronetLL* link) {
  auto slave = std::make_unique<BB_QYXSlave>(m_pCategory);
  slave->SetNetworkConnected(m_forward);
  slave->Start(now, nullptr, GetSource());
  BB_QYXSlave* s = slave.get();
  m_slaves[link->GetLinkNumber()] = std::move(slave);
  s->LinkConnected(now, link);
  UpdateAvailability();
}

void BB_QYXSlaveManager::LinkDisconnected(int64_t now, BB_QYXCirronetLL* link) {
  auto it = m_slaves.find(link->GetLinkNumber());
  if (it == m_slaves.end()) return;
  it->second->LinkDisconnected(now, link);
  it->second->Stop(now);
  m_slaves.erase(it);
  UpdateAvailability();
}

void BB_QYXSlaveManager::Stop(int64_t now) {
  m_slaves.clear();
  ST_State::Stop(now);
}

BB_QYXSlave* BB_QYXSlaveManager::Slave(int linkNumber) const {
  auto it = m_slaves.find(linkNumber);
  return it == m_slaves.end() ? nullptr : it->second.get();
}

void BB_QYXSlaveManager::UpdateAvailability() {
  const bool available = m_slaves.size() >= 2;
  if (available == m_bAvailable) return;
  m_bAvailable = available;
  m_available(available);
}
