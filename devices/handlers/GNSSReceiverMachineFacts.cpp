#include "devices/handlers/GNSSReceiverMachineFacts.h"

#include <mutex>

namespace {

std::mutex g_factsLock;
std::function<CGNSSReceiverMachineFacts()>& Facts() {
  static std::function<CGNSSReceiverMachineFacts()> facts;
  return facts;
}

}  // namespace

void SetGNSSReceiverMachineFacts(std::function<CGNSSReceiverMachineFacts()> facts) {
  std::lock_guard<std::mutex> guard(g_factsLock);
  Facts() = std::move(facts);
}

CGNSSReceiverMachineFacts GetGNSSReceiverMachineFacts() {
  std::function<CGNSSReceiverMachineFacts()> facts;
  {
    std::lock_guard<std::mutex> guard(g_factsLock);
    facts = Facts();
  }
  return facts ? facts() : CGNSSReceiverMachineFacts{};
}
