/*
 * Creates the requests and replies exchanged over the message bus, and packs path lists into their
 * text field. One atomic counter numbers requests, the startup request included, and a reply
 * copies the number of the request it answers. A second atomic flag records whether the engine is
 * running.
 */
#include "Kelvor/sync/USBMessage.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"

namespace USBDataSync {

namespace {

std::atomic<int> g_nNextRequestId{1};
std::atomic<bool> g_bEngineRunning{false};

}  // namespace

int NextUSBRequestId() { return g_nNextRequestId.fetch_add(1); }

std::shared_ptr<const CUSBMessage> PublishUSBRequest(EUSBMessageType type, const std::string& text) {
  // The caller gets the same object that is handed to the message. A copy of it would carry its
  // own cancel flag, so setting that one would not stop the job.
  auto request = std::make_shared<const CUSBMessage>(type, text, 0, NextUSBRequestId());
  (new CMessage<CUSBMessage>(request))->Publish();
  return request;
}

std::shared_ptr<CUSBMessage> GetStartupUSBRequest() {
  // Made once and not freed; its id is whatever the counter holds at the first call.
  static std::shared_ptr<CUSBMessage>* request = new std::shared_ptr<CUSBMessage>(
      std::make_shared<CUSBMessage>(eRemovePartialTransfers, std::string(), 0, NextUSBRequestId()));
  return *request;
}

bool IsUSBSyncThreadRunning() { return g_bEngineRunning.load(); }
void SetUSBSyncThreadRunning(bool running) { g_bEngineRunning = running; }

void PublishUSBReply(const CUSBMessage& request, EUSBMessageType type, const std::string& text, int value) {
  (new CMessage<CUSBMessage>(std::make_shared<const CUSBMessage>(type, text, value, request.m_nRequestId)))->Publish();
}

std::string EncodePathList(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    text += path;
    text += '\0';
  }
  return text;
}

std::vector<std::string> DecodePathList(const std::string& text) {
  // "a,b" plus NUL gives one path, "a,b"; plain "a,b" gives "a" and "b".
  const char separator = text.find('\0') != std::string::npos ? '\0' : ',';
  std::vector<std::string> paths;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are dropped, so the closing NUL adds no blank path.
    if (end > start) paths.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace USBDataSync
