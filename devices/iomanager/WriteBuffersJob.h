#pragma once
// CWriteBuffersOnAnotherThread: a worker-thread job that writes CAN frame buffers as CAN log
// files (the system snapshot's "\SystemSnap\Log.can") so that the I/O manager's epochs are not
// held up by the storage card, and then answers the snapshot's tracked notification on behalf of
// the module that took it. A file that cannot be written is logged; the notification is still
// answered.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/threads/ThreadedJob.h"
#include "devices/can/CANFrameBuffer.h"

class CMessageInterface;
class CTrackedNotificationMessageData;

class CWriteBuffersOnAnotherThread : public CThreadedJob {
 public:
  CWriteBuffersOnAnotherThread(std::shared_ptr<const CTrackedNotificationMessageData> notification,
                               CMessageInterface* replier)
      : m_pNotification(std::move(notification)), m_pReplier(replier) {}

  void Add(std::shared_ptr<CCANFrameBuffer> buffer, std::string path) {
    m_vecEntries.push_back(SEntry{std::move(buffer), std::move(path)});
  }

  void Run() const override;

 private:
  struct SEntry {
    std::shared_ptr<CCANFrameBuffer> m_pBuffer;
    std::string m_strPath;
  };
  std::shared_ptr<const CTrackedNotificationMessageData> m_pNotification;
  CMessageInterface* m_pReplier;
  std::vector<SEntry> m_vecEntries;
};
