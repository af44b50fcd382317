#include "devices/detection/J1939NetworkView.h"

#include <algorithm>
#include <cstdio>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"

namespace {

TraceCategory* Category() {
  static TraceCategory* category = RegisterTraceCategory("DH.J1939", 1);
  return category;
}

// Hex text of all the data bytes for the trace lines (messages may be longer than one frame).
std::string HexText(const uint8_t* data, uint32_t length) { return FormatHexByteString(length, data); }

int DestinationFor(int32_t pgn, int destination) {
  if (destination == -1 && ((pgn >> 8) & 0xFF) >= 240) return 255;
  return destination;
}

}  // namespace

// ---- local node ----

unsigned BB_J1939Local_Inner::HandleCANFrame(const BB_CanFrameRecord& frame) {
  if (!frame.extended) return kEventNone;
  const uint32_t id = frame.id;
  const int pf = (id >> 16) & 0xFF;
  const int ps = (id >> 8) & 0xFF;
  const int dataPage = (id >> 24) & 1;
  BB_J1939MessageRecord m{};
  m.kind = kControlSendJ1939, m.time = frame.time;
  m.priority = (id >> 26) & 7;
  m.source = id & 0xFF;
  m.destination = pf > 239 ? 255 : ps;
  m.pgn = pf * 256 + (pf > 239 ? ps : 0) + (dataPage ? 0x10000 : 0);
  m.data = frame.data, m.length = frame.length;

  DH_J1939Remote* remote = m_owner.GetByAddress(m.source);
  const bool claim = m.pgn == kPgnAddressClaim && m.source < 254 && m.destination == 255 && m.length >= 8;
  if (claim) {
    uint64_t name = 0;
    for (int i = 7; i >= 0; --i) name = name << 8 | m.data[i];
    if (!remote) remote = m_owner.CreateRemote(frame.time, m.source, name);
    if (remote) remote->Claimed(frame.time, name);
  }
  const bool claimRequest = m.pgn == kPgnRequestPgn && m.length >= 3 &&
                            (m.data[0] | m.data[1] << 8 | m.data[2] << 16) == kPgnAddressClaim;
  const int own = m_owner.GetOwnAddress();
  if (own < 0 && !claim && !claimRequest) {
    WriteCategoryTrace(Category(), eTraceDebug, "Dropping 0x%06X", m.pgn);
    return kEventNone;
  }
  if (m.source != own && (m.destination == own || m.destination == 255)) {
    WriteCategoryTrace(Category(), eTraceDebug, "Rx: Pri %d, Source 0x%02X, Dest 0x%02X, PGN 0x%06X, Data %s",
                       m.priority, m.source, m.destination, m.pgn, HexText(m.data, m.length).c_str());
    if (remote && remote->HasWon()) remote->Deliver(m);
    else if (claim || claimRequest) DispatchLocal(m);
  }
  return kEventNone;
}

void BB_J1939Local_Inner::Subscribe(int kind, ST_Subscription* node) {
  if (kind == kListJ1939Messages) m_list.Subscribe(kind, node);
  else if (GetSource()) GetSource()->Subscribe(kind, node);
}

int BB_J1939Local_Inner::Control(ST_Record& record) {
  switch (record.kind) {
    case kControlSendJ1939:
      return SendSingle(static_cast<BB_J1939MessageRecord&>(record));
    case kControlReadAddresses:
      static_cast<BB_AddressRecord&>(record).ownAddress = m_owner.GetOwnAddress();
      return 0;
    case kControlJ1939VersionPoll:
      m_pollRefs.Update(record.time, static_cast<BB_GlobalRefRecord&>(record).acquire != 0, this);
      return 0;
    default:
      return GetSource() ? GetSource()->Control(record) : -1;
  }
}

int BB_J1939Local_Inner::SendSingle(BB_J1939MessageRecord& r) {
  const int own = m_owner.GetOwnAddress();
  if (own < 0 || r.length > 8 || r.pgn < 0) return -1;
  const uint32_t pgn = static_cast<uint32_t>(r.pgn) & ~0x1C0000u;
  uint32_t id = static_cast<uint32_t>(r.priority & 7) << 26 | pgn << 8 | static_cast<uint32_t>(own & 0xFF);
  if (((pgn >> 8) & 0xFF) < 240) id = (id & ~0xFF00u) | static_cast<uint32_t>(r.destination & 0xFF) << 8;
  WriteCategoryTrace(Category(), eTraceDebug, "Tx: Pri %d, Dest 0x%02X, PGN 0x%06X, Data %s", r.priority,
                     r.destination, r.pgn, HexText(r.data, r.length).c_str());
  BB_CanFrameRecord f{};
  f.kind = kControlSendCANFrame, f.time = r.time, f.extended = 1, f.id = id, f.data = r.data, f.length = r.length;
  return GetSource() ? GetSource()->Control(f) : -1;
}

void BB_J1939Local_Inner::Stop(int64_t now) {
  if (m_poll.IsActive()) m_poll.Stop(now);
  ST_State1<BB_CanFrameSub>::Stop(now);
}

// ---- remote ----

void BB_J1939Remote_Base::Subscribe(int kind, ST_Subscription* node) {
  if (kind == kListJ1939Messages) m_list.Subscribe(kind, node);
  else m_local.Subscribe(kind, node);
}

int BB_J1939Remote_Base::Control(ST_Record& record) {
  if (record.kind == kControlSendJ1939) {
    auto& m = static_cast<BB_J1939MessageRecord&>(record);
    if (!m_bWon) return -1;
    BB_J1939MessageRecord copy = m;
    copy.destination = DestinationFor(copy.pgn, copy.destination);
    if (copy.destination != 255) copy.destination = m_iAddress;
    return m_local.Control(copy);
  }
  if (record.kind == kControlReadAddresses) static_cast<BB_AddressRecord&>(record).deviceAddress = m_iAddress;
  return m_local.Control(record);
}

void BB_J1939Remote_Base::Claimed(int64_t now, uint64_t name) {
  if (m_bHasName && m_ullName == name) return;  // the same claim again changes nothing
  m_bHasName = true;
  m_ullName = name;
  m_settle.Arm(now);
}

void BB_J1939Remote_Base::Deliver(const BB_J1939MessageRecord& record) {
  m_list.Dispatch(record);
  m_local.DispatchLocal(record);
}

DH_J1939Remote::DH_J1939Remote(DH_J1939ControlBox& box, BB_J1939Local_Inner& local, int address)
    : BB_J1939Remote_Base(local, address), m_box(box) {
  m_ready.SetDuration(105000);
}

DH_J1939Remote::~DH_J1939Remote() {
  // Queries hold references on the node's shared poll: give them back before going.
  if (m_version.IsActive()) m_version.Stop(0);
  if (m_parameter.IsActive()) m_parameter.Stop(0);
}

void DH_J1939Remote::Stop(int64_t now) {
  if (m_version.IsActive()) m_version.Stop(now);
  if (m_parameter.IsActive()) m_parameter.Stop(now);
  BB_J1939Remote_Base::Stop(now);
}

void DH_J1939Remote::Deliver(const BB_J1939MessageRecord& record) {
  m_activity.SetDuration(10000000);
  m_activity.Arm(record.time);
  m_iRequests = 0;
  BB_J1939Remote_Base::Deliver(record);
}

void DH_J1939Remote::StartReporting(int64_t now) {
  m_bReporting = true;
  m_ready.Arm(now);
  m_activity.SetDuration(10000000);
  m_activity.Arm(now);
  m_iRequests = 0;
}

void DH_J1939Remote::StopReporting() {
  m_ready.Disarm();
  m_activity.Disarm();
  m_bReporting = false;
}

void DH_J1939Remote::StartVersionQuery(int64_t now) {
  if (!m_version.IsActive()) m_version.Start(now, this, this);
}

void DH_J1939Remote::StartParameterQuery(int64_t now, uint16_t id) {
  if (m_parameter.IsActive()) m_parameter.Stop(now);
  m_parameter.SetParameterId(id);
  m_parameter.Start(now, this, this);
}

unsigned DH_J1939Remote::HandleTick(int64_t now) {
  if (m_bDrop) return kEventTimedOut;
  if (m_ready.CheckOnce(now)) m_box.DeviceIsReady(now, this);
  if (m_bDrop) return kEventTimedOut;
  if (m_activity.CheckOnce(now)) {
    m_activity.SetDuration(1000000);
    m_activity.Arm(now);
    if (++m_iRequests > 3) return kEventTimedOut;  // the box drops this remote
    const uint8_t data[3] = {0x00, 0xEE, 0x00};      // request for address claim
    SendJ1939(this, now, 6, kPgnRequestPgn, -1, data, 3);
  }
  SettleCheck(now);
  return kEventNone;
}

void DH_J1939Remote::SettleCheck(int64_t now) {
  if (!m_settle.CheckOnce(now)) return;
  if (m_bWon && m_ullWonName == m_ullName) return;
  WriteCategoryTrace(Category(), eTraceDebug, "Remote address won: Address 0x%02X, Name 0x%016I64X", m_iAddress,
                     static_cast<unsigned long long>(m_ullName));
  if (m_bWon) {
    m_box.RemoteLost(now, this);
    m_bWon = false;
    m_ullWonName = 0;
  }
  // The same device seen earlier at another address is gone from there.
  for (size_t i = 0; i < m_box.m_remotes.size();) {
    DH_J1939Remote* other = m_box.m_remotes[i].get();
    if (other != this && other->m_bWon && other->m_ullWonName == m_ullName) {
      m_box.RemoteLost(now, other);
      m_box.RemoveRemote(now, other);
      continue;
    }
    ++i;
  }
  m_ullWonName = m_ullName;
  m_bWon = true;
  m_box.RemoteWon(now, this);
}

void DH_J1939Remote::OnEvent(int64_t now, ST_State* from, unsigned event) {
  if (from) from->Stop(now);
  if (event == kEventDone) m_box.DeviceIsReady(now, this);
}

// ---- box ----

DH_J1939ControlBox::DH_J1939ControlBox() : m_local(*this) {}

DH_J1939ControlBox::~DH_J1939ControlBox() { m_remotes.clear(); }

unsigned DH_J1939ControlBox::Start(int64_t now, ST_State* parent, ST_Source* source) {
  m_local.Start(now, parent, source);
  Store(nullptr, &m_local);
  return 0;
}

void DH_J1939ControlBox::Stop(int64_t now) {
  // Handlers still bound let go of their devices before the remotes go.
  for (auto& r : m_remotes) RemoteLost(now, r.get());
  for (auto& r : m_remotes) r->Stop(now);
  m_remotes.clear();
  std::fill(std::begin(m_apByAddress), std::end(m_apByAddress), nullptr);
  m_local.Stop(now);
  ST_State::Stop(now);
}

void DH_J1939ControlBox::OnEvent(int64_t now, ST_State* from, unsigned) {
  for (auto& r : m_remotes) {
    if (r.get() == from) {
      DH_J1939Remote* remote = r.get();
      RemoteLost(now, remote);
      RemoveRemote(now, remote);
      return;
    }
  }
}

int DH_J1939ControlBox::Control(ST_Record& record) {
  if (record.kind != kControlSendJ1939) return m_local.Control(record);
  auto& m = static_cast<BB_J1939MessageRecord&>(record);
  const int destination = DestinationFor(m.pgn, m.destination);
  if (destination >= 0 && destination <= 253) {
    DH_J1939Remote* remote = GetByAddress(destination);
    return remote ? remote->Control(record) : -1;
  }
  if (destination != 255) return -1;
  BB_J1939MessageRecord copy = m;
  copy.destination = 255;
  if (copy.length > 8) return SendBroadcast(copy);
  return m_local.Control(copy);
}

int DH_J1939ControlBox::SendBroadcast(const BB_J1939MessageRecord& r) {
  if (r.length > 1785) return -1;  // more than a broadcast can announce
  const uint32_t packets = (r.length + 6) / 7;
  const uint8_t cm[8] = {32,  // broadcast announce
                         static_cast<uint8_t>(r.length), static_cast<uint8_t>(r.length >> 8),
                         static_cast<uint8_t>(packets), 255, static_cast<uint8_t>(r.pgn),
                         static_cast<uint8_t>(r.pgn >> 8), static_cast<uint8_t>(r.pgn >> 16)};
  if (SendJ1939(&m_local, r.time, 6, kPgnTpConnection, 255, cm, 8) != 0) return -1;
  for (uint32_t p = 0; p < packets; ++p) {
    uint8_t packet[8];
    packet[0] = static_cast<uint8_t>(p + 1);
    for (uint32_t i = 0; i < 7; ++i) {
      const uint32_t at = p * 7 + i;
      packet[1 + i] = at < r.length ? r.data[at] : 0xFF;
    }
    if (SendJ1939(&m_local, r.time, 6, kPgnTpData, 255, packet, 8) != 0) return -1;
  }
  return 0;
}

int DH_J1939ControlBox::GetOwnAddress() { return m_ownAddress.IsBound() ? m_ownAddress() : -1; }

DH_J1939Remote* DH_J1939ControlBox::FindByName(uint64_t name) {
  for (auto& r : m_remotes)
    if (r->HasWon() && r->GetWonName() == name) return r.get();
  return nullptr;
}

DH_J1939Remote* DH_J1939ControlBox::GetByAddress(int address) {
  return address >= 0 && address < 256 ? m_apByAddress[address] : nullptr;
}

DH_J1939Remote* DH_J1939ControlBox::CreateRemote(int64_t now, int address, uint64_t) {
  if (address < 0 || address > 253) return nullptr;
  // The NAME is taken by the claim that created the remote, which starts its settling time.
  m_remotes.push_back(std::make_unique<DH_J1939Remote>(*this, m_local, address));
  DH_J1939Remote* remote = m_remotes.back().get();
  remote->Start(now, this, &m_local);
  m_apByAddress[address] = remote;
  return remote;
}

void DH_J1939ControlBox::RemoveRemote(int64_t now, DH_J1939Remote* remote) {
  for (auto it = m_remotes.begin(); it != m_remotes.end(); ++it) {
    if (it->get() != remote) continue;
    if (m_apByAddress[remote->GetAddress()] == remote) m_apByAddress[remote->GetAddress()] = nullptr;
    remote->Stop(now);
    m_remotes.erase(it);
    return;
  }
}

void DH_J1939ControlBox::RemoteWon(int64_t now, DH_J1939Remote* remote) { remote->StartReporting(now); }

void DH_J1939ControlBox::RemoteLost(int64_t now, DH_J1939Remote* remote) {
  remote->StopReporting();
  if (DH_RemoteBinding* handler = remote->GetHandler()) {
    remote->SetHandler(nullptr);
    handler->DetachDevice(now, remote);
  }
}
