#pragma once
// An event source for state tests: keeps tick, CAN frame and J1939 lists that the test
// dispatches into, and records every request a state makes (with a copy of its data).

#include <cstdint>
#include <vector>

#include "devices/statemachine/StateMachine.h"

struct RecordedRequest {
  int kind = 0;
  int64_t time = 0;
  uint32_t id = 0;  // CAN frames
  int priority = 0, pgn = 0, destination = 0;  // J1939 messages
  int acquire = -1;  // global references
  std::vector<uint8_t> data;
};

// The parent of a state under test: records the events its child reports and stops the child.
class CRecordingParent : public ST_State {
 public:
  std::vector<unsigned> events;
  void OnEvent(int64_t now, ST_State* from, unsigned event) override {
    events.push_back(event);
    from->Stop(now);
  }
};

class CRecordingSource : public ST_Source {
 public:
  CRecordingSource() = default;
  ST_SubscriptionList ticks{1};
  ST_SubscriptionList frames{2};
  ST_SubscriptionList messages{3};
  std::vector<RecordedRequest> requests;
  int deviceAddress = -1;  // answered to an address read (kind 8); -1 fails it
  int result = 0;          // what every other request returns

  void Subscribe(int kind, ST_Subscription* node) override;
  int Control(ST_Record& record) override;

  // Dispatches a J1939 message or a CAN frame with the given bytes.
  void Message(int64_t now, int32_t pgn, std::vector<uint8_t> data, int source = 0x80, int destination = 255);
  void Frame(int64_t now, uint32_t id, std::vector<uint8_t> data);
  int Count(int kind) const;
};
