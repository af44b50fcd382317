/*
 * Plays the event source for a state under test, in both directions. Subscriptions go to one of
 * three lists, which the test dispatches into; the state's requests come in through Control, which
 * logs them and answers with values the test has set.
 */
#include "devices/testing/RecordingSource.h"

void CRecordingSource::Subscribe(int kind, ST_Subscription* node) {
  if (kind == kListTicks) ticks.Subscribe(kind, node);
  else if (kind == kListCANFrames)
    frames.Subscribe(kind, node);
  else if (kind == kListJ1939Messages) messages.Subscribe(kind, node);
}

int CRecordingSource::Control(ST_Record& record) {
  RecordedRequest r;
  r.kind = record.kind;
  r.time = record.time;
  switch (record.kind) {
    case kControlSendCANFrame: {
      const auto& f = static_cast<const BB_CanFrameRecord&>(record);
      r.id = f.id;
      // The record only points at the caller's bytes, so they are copied for the test to read
      // later.
      r.data.assign(f.data, f.data + f.length);
      break;
    }
    case kControlSendJ1939: {
      const auto& m = static_cast<const BB_J1939MessageRecord&>(record);
      r.priority = m.priority, r.pgn = m.pgn, r.destination = m.destination;
      r.data.assign(m.data, m.data + m.length);
      break;
    }
    case kControlJ1939VersionPoll:
    case kControlLindoveVersionPoll:
      r.acquire = static_cast<const BB_GlobalRefRecord&>(record).acquire;
      break;
    case kControlReadAddresses: {
      // Logged here because this case returns early and skips the shared push below. The answer
      // rests on deviceAddress alone: 5 returns 0 and -1 returns -1, whatever `result` holds.
      requests.push_back(r);
      auto& a = static_cast<BB_AddressRecord&>(record);
      a.deviceAddress = deviceAddress;
      return deviceAddress < 0 ? -1 : 0;
    }
    default:
      break;
  }
  requests.push_back(r);
  return result;
}

void CRecordingSource::Message(int64_t now, int32_t pgn, std::vector<uint8_t> data, int source, int destination) {
  BB_J1939MessageRecord m{};
  m.kind = kControlSendJ1939, m.time = now, m.priority = 6, m.pgn = pgn, m.source = source;
  // The record points into the by-value data parameter, so a subscriber that needs the bytes after
  // the dispatch must copy them.
  m.destination = destination, m.data = data.data(), m.length = static_cast<uint32_t>(data.size());
  messages.Dispatch(m);
}

void CRecordingSource::Frame(int64_t now, uint32_t id, std::vector<uint8_t> data) {
  BB_CanFrameRecord f{};
  f.kind = kControlSendCANFrame, f.time = now, f.extended = 1, f.id = id;
  f.data = data.data(), f.length = static_cast<uint32_t>(data.size());
  frames.Dispatch(f);
}

int CRecordingSource::Count(int kind) const {
  int n = 0;
  for (const auto& r : requests) n += r.kind == kind;
  return n;
}
