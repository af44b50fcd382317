#pragma once
// The periodic step of the J1939 stacks: once per I/O epoch the I/O manager calls
// PublishJ1939Heartbeat, and every registered client does its timer work (address claim, liveness
// requests, transfer time-outs, broadcast packet pacing), in registration order, on the I/O
// manager thread. Clients may come and go during a heartbeat: one removed is not called again,
// one added is called from the next heartbeat on.

class CJ1939HeartbeatClient {
 public:
  virtual void OnHeartbeat() = 0;

 protected:
  ~CJ1939HeartbeatClient() = default;
};

void AddJ1939HeartbeatClient(CJ1939HeartbeatClient* client);
void RemoveJ1939HeartbeatClient(CJ1939HeartbeatClient* client);
void PublishJ1939Heartbeat();
