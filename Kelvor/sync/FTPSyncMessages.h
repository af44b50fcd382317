#pragma once
// The office synchronisation's messages: the run's progress reports (CFTPSyncProgress, published
// by UpdateProgress and UpdateError from any thread of the run) and the one line of text and the
// percentage the display shows (CFTPSyncUIUpdate, published only by the FTP manager).

#include <cstdint>
#include <string>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"

class CFTPSyncProgress {
 public:
  int m_nError = 0;  // 0 for a progress report; otherwise the run's final code
  int m_nAction = 0;
  std::string m_strName;
  uint32_t m_nBytesDone = 0;
  uint32_t m_nBytesTotal = 0;
  bool m_bTotals = false;  // the one totals report of a run
  int m_nActionCount = 0;
  int m_nIndex = 0;
  int m_nDataBytes = 0;
};

class CFTPSyncUIUpdate {
 public:
  std::string m_strText;
  int m_nPercentage = 0;
};

namespace FTP {

// Values of CSimpleMessage<ESimpleUIEvent> and CSimpleMessage<ERASManagerEvent>.
constexpr int kStartSyncEvent = 158;
constexpr int kStopSyncEvent = 159;
constexpr int kLinkUpEvent = 2;
constexpr int kLinkDownEvent = 3;
// Tracked notification kinds: the run asks for the design to be unloaded (0); the navigation
// processor's notification that it has been (1).
constexpr long kUnloadDesignForSync = 0;
constexpr long kDesignUnloaded = 1;

// Progress action codes.
enum EProgressAction : int {
  eCheckingLink = 1,
  eConnecting = 2,
  eLoggingIn = 3,
  eScanningLocal = 4,
  eBackingUp = 5,
  eScanningRemote = 6,
  eUnloadingDesign = 7,
  eDesignReloaded = 8,
  eDeletingLocalFile = 9,
  eCreatingLocalFolder = 10,
  eDeletingLocalFolder = 11,
  eDownloading = 12,
  eUploading = 13,
  eDeletingRemoteFile = 14,
  eCreatingRemoteFolder = 15,
  eDeletingRemoteFolder = 16,
  eDisconnecting = 17,
  eEnteringRemoteBase = 18,
};

// Any thread: build a report and publish it asynchronously.
void UpdateProgress(int action, const std::string& name, int index, uint32_t done, uint32_t total);
void UpdateError(int code);
void PublishTotals(int actionCount, int dataBytes);
void PublishSyncUIUpdate(const std::string& text, int percentage);

}  // namespace FTP
