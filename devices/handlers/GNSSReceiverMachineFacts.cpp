/*
 * Holds three replaceable callbacks behind one mutex and gives the receiver code plain functions
 * to reach them. The setters swap a callback in under the lock; the functions that use one copy it
 * out under the lock and call the copy after releasing it. With no callback set, the facts take
 * their defaults, an offset is only logged and a status report goes to DecodeReceiverStatus.
 */
#include "devices/handlers/GNSSReceiverMachineFacts.h"

#include <mutex>

#include "SharedLib/trace/Trace.h"
#include "devices/handlers/ReceiverStatusDecoder.h"

namespace {

std::mutex g_factsLock;
// A function-local static is built on first use, so registration also works during another file's
// static initialisation.
std::function<CGNSSReceiverMachineFacts()>& Facts() {
  static std::function<CGNSSReceiverMachineFacts()> facts;
  return facts;
}

GNSSAntennaOffsetStore& OffsetStore() {
  static GNSSAntennaOffsetStore store;
  return store;
}

GNSSReceiverStatusInterpreter& StatusInterpreter() {
  static GNSSReceiverStatusInterpreter interpreter;
  return interpreter;
}

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

}  // namespace

void SetGNSSReceiverMachineFacts(std::function<CGNSSReceiverMachineFacts()> facts) {
  std::lock_guard<std::mutex> guard(g_factsLock);
  Facts() = std::move(facts);
}

CGNSSReceiverMachineFacts GetGNSSReceiverMachineFacts() {
  std::function<CGNSSReceiverMachineFacts()> facts;
  {
    // Copied so that the provider runs unlocked: std::mutex is not recursive, and a provider
    // calling back into these functions would otherwise deadlock.
    std::lock_guard<std::mutex> guard(g_factsLock);
    facts = Facts();
  }
  return facts ? facts() : CGNSSReceiverMachineFacts{};
}

void SetGNSSAntennaOffsetStore(GNSSAntennaOffsetStore store) {
  std::lock_guard<std::mutex> guard(g_factsLock);
  OffsetStore() = std::move(store);
}

void StoreGNSSAntennaOffset(int unit, double x, double y, double z) {
  GNSSAntennaOffsetStore store;
  {
    // The copy keeps the callable alive if another thread replaces the store during the call.
    std::lock_guard<std::mutex> guard(g_factsLock);
    store = OffsetStore();
  }
  if (store) {
    store(unit, x, y, z);
  } else {
    WriteTraceIfEnabled(kInfo,
                        "Antenna phase-centre offset of receiver %d (%f, %f, %f) not stored: no machine dimensions",
                        unit, x, y, z);
  }
}

void SetGNSSReceiverStatusInterpreter(GNSSReceiverStatusInterpreter interpreter) {
  std::lock_guard<std::mutex> guard(g_factsLock);
  StatusInterpreter() = std::move(interpreter);
}

uint16_t InterpretGNSSReceiverStatus(const CGPSReceiverStatus& status, const char* receiver, bool suppressBaseWarning) {
  GNSSReceiverStatusInterpreter interpreter;
  {
    std::lock_guard<std::mutex> guard(g_factsLock);
    interpreter = StatusInterpreter();
  }
  if (interpreter) return interpreter(status, receiver, suppressBaseWarning);
  return DecodeReceiverStatus(status, receiver, suppressBaseWarning);
}
