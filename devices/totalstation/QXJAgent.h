#pragma once
// How the total-station handler reaches the transport that carries its function-call records to
// the instrument. Every call, and every notification an agent gives its owner, runs on the I/O
// manager thread.

#include <cstdint>

class CQXJAgent {
 public:
  // Forget the owner; an open connection is stopped without telling it.
  virtual void Detach() = 0;
  // Sends one record of `size` bytes.
  virtual void SendQXJData(uint32_t size, const uint8_t* data) = 0;
  // Polled while the owner waits for an agent: whether this agent could open a connection now.
  virtual bool IsReadyToStart() = 0;
  // Opens a connection; the owner is told from a later heartbeat, never from inside Start.
  virtual void Start() = 0;
  // Closes the connection; the owner is told at once.
  virtual void Stop() = 0;

 protected:
  ~CQXJAgent() = default;
};
