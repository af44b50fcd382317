#pragma once
// CPlaybackThread: in demonstration mode, replays the CAN log of the current design's folder in a
// loop. Each received frame of the log is published as a CCANFrame message when the program tick
// reaches its time in the pass; the inner I/O manager hands it to its router as if the port had
// received it. Transmitted frames are never replayed. Configuration change 6 (re)loads the file.
//
// Demonstration mode also keeps automatic control inhibited: the controls state manager never
// allows it while recorded traffic stands in for the machine.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "devices/iomanager/CANPlaybackFile.h"

// The folder that playback reads its recordings from: the root folder, or the design's folder
// below it. False (logged) for a design folder name that is not a single folder name.
bool PlaybackFolder(const std::string& designFolderName, std::string* folder);

class CPlaybackThread final
    : public CSubscribingObject<MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>>, CThreadedModule> {
 public:
  static constexpr DWORD kPassWaitMs = 5;

  // designFolderName: the name of the folder holding the current design (empty for none).
  CPlaybackThread(HANDLE startEvent, std::function<std::string()> designFolderName);
  ~CPlaybackThread() override;

  std::string GetThreadName() const override { return "PlaybackThread"; }
  DWORD GetThreadNumber() const override { return 24; }
  void ThreadBody() override;
  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;

  // Finds and loads the playback file (configuration change 6).
  void LoadPlaybackFile();
  // Publishes every received frame that is due, and starts the next pass at the end.
  void RunPass();
  // The "*.can" file that playback would load; empty for none.
  std::string FindPlaybackFile() const;

  HANDLE GetLoadedEvent() const { return m_hLoaded; }
  bool IsLoadFailed() const { return m_bLoadFailed; }

 private:
  std::unique_ptr<CCANPlaybackFile> m_pFile;
  bool m_bLoadFailed = false;
  DWORD m_dwPlaybackStart = 0;
  HANDLE m_hLoaded;
  std::function<std::string()> m_designFolderName;
};
