#pragma once
// The technician's query of one numbered parameter of a device on the machine, and the answer.
// A query names the device by its device code; the answer carries the parameter number, the
// device code and the value, or a non-zero error when the read failed. The responder answers
// every query: through the reader a device's handler registered for its device code, or with an
// error at once when no handler of that device can read parameters, so that the asker is never
// left waiting.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "SharedLib/bus/MessageTrigger.h"

class CParamEditQueryRequest {
 public:
  int m_nParameter = 0;
  int m_nDeviceCode = -1;
};

class CParamEditQueryResponse {
 public:
  static constexpr int kReadFailed = 1;
  static constexpr int kNoReader = 2;  // no handler of that device reads parameters

  uint16_t m_wParameter = 0;
  uint32_t m_dwValue = 0;
  int m_nError = 0;
  int m_nDeviceCode = -1;
};

class CParamEditQueryResponder : public CMessageTrigger {
 public:
  // Reads the parameter from the device; false when the read failed. Called on the thread that
  // published the query.
  using Reader = std::function<bool(int parameter, uint32_t* value)>;

  CParamEditQueryResponder();
  ~CParamEditQueryResponder() override;
  CParamEditQueryResponder(const CParamEditQueryResponder&) = delete;
  CParamEditQueryResponder& operator=(const CParamEditQueryResponder&) = delete;

  // An empty reader removes the device's. The owner names who set it, for RemoveReader.
  void SetReader(int deviceCode, Reader reader, const void* owner = nullptr);
  // Removes the device's reader when the owner set it (a newer handler's stays).
  void RemoveReader(int deviceCode, const void* owner);

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CParamEditQueryRequest> request) override;

 private:
  std::mutex m_mutex;
  struct CEntry {
    Reader m_reader;
    const void* m_pOwner = nullptr;
  };
  std::map<int, CEntry> m_readers;
};

// Where a device handler registers its reader: the responder of the process's I/O manager, which
// sets it for as long as it lives (null while there is none). Any thread.
CParamEditQueryResponder* GetParamEditQueryResponder();
void SetParamEditQueryResponder(CParamEditQueryResponder* responder);

// A handler's reader, registered for its device code with the responder there is when it is made
// and removed again when it goes. The reader may be called on another thread, also while the
// handler goes: it must hold what it reads itself.
class CParamEditReaderRegistration {
 public:
  CParamEditReaderRegistration(int deviceCode, CParamEditQueryResponder::Reader reader);
  ~CParamEditReaderRegistration();
  CParamEditReaderRegistration(const CParamEditReaderRegistration&) = delete;
  CParamEditReaderRegistration& operator=(const CParamEditReaderRegistration&) = delete;

 private:
  CParamEditQueryResponder* m_pResponder;
  int m_nDeviceCode;
};

// Publishes the answer to a query.
void PublishParamEditQueryResponse(int parameter, int deviceCode, uint32_t value, int error);
