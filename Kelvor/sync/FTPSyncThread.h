#pragma once
// One office synchronisation run on its own thread: reads the log-in settings, loads the state of
// the previous run, scans, decides and carries out the actions, unloads the loaded design while
// its own folder changes, saves the state, trims the local archive and reports its end with
// UpdateError. The FTP manager makes one object a run and keeps it until its thread has ended.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/sync/FTPClient.h"
#include "Kelvor/sync/FTPConnection.h"
#include "SharedLib/threads/ThreadedModule.h"

namespace FTP {

class SyncFolder;

// What a run reads at its start.
struct CSyncRunSettings {
  COpenControlArgs m_Args;     // the password already unscrambled
  std::string m_strLocalRoot;  // ends with a backslash
  LONG m_lMaxArchiveBytes = 15728640;
};

// What the run asks of the program; the defaults are the program's own.
struct CSyncRunServices {
  std::function<CSyncRunSettings()> m_fnReadSettings;
  std::function<bool()> m_fnIsLinkUp;
  // Asks the log writer for a new log file and waits (bounded) for it.
  std::function<void()> m_fnRollLog;
  // The design file loaded now ("LoadedFile"); empty when none.
  std::function<std::string()> m_fnLoadedDesignFile;
  // Tracked notification kind 0: every module lets go of the design.
  std::function<void()> m_fnRequestDesignUnload;
  // LastDesign "File": the design the navigation processor loads again.
  std::function<void(const std::string&)> m_fnSetLastDesign;
  // "TerrainRecordingMode", and the device configuration notification that follows a change.
  std::function<BYTE()> m_fnTerrainMode;
  std::function<void(BYTE)> m_fnSetTerrainMode;
};

// The bytes XOR-ed with the scrambling key repeated over them; applied twice gives them back.
void XorScramble(std::vector<BYTE>& data);
// The same with a given key: byte i with key byte i modulo keyLength. Nothing happens (and 0 is
// returned) when a pointer or a length is 0; otherwise the position in the key after the last byte
// used.
size_t XorScramble(BYTE* buffer, size_t length, const BYTE* key, size_t keyLength);
std::vector<BYTE> PasswordScrambleKey();

CSyncRunSettings ReadSyncRunSettings();

// Removes the oldest files below folder until the newest ones fit within limit bytes; a negative
// limit keeps everything. Empty folders below it (and the folder itself) are removed.
void TrimSyncArchive(const std::string& folder, LONG limit);

class CFTPSyncThread final : public CThreadedModule {
 public:
  static constexpr DWORD kThreadNumber = 60;
  static constexpr DWORD kDesignUnloadTimeoutMs = 5000;
  static constexpr DWORD kLogRollTimeoutMs = 2000;

  // designUnloaded: manual-reset event that the manager sets on the design-unloaded notification.
  CFTPSyncThread(Event& connection, std::atomic<DWORD>* lastActivity, HANDLE designUnloaded,
                 CSyncRunServices services = {});
  ~CFTPSyncThread() override;

  std::string GetThreadName() const override { return "FTPSyncThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  // The whole run on the calling thread; its final code (also sent with UpdateError).
  int Run();
  void RecordActivity();

 private:
  int PrepareSync(SyncFolder& root, bool* listed);
  int TransferSync(SyncFolder& root);
  void SaveSyncState(const SyncFolder& root, const std::string& remoteBase);
  // 0 once the design is unloaded and the connection is back; 3 on cancel; -1 when no answer came
  // within the time-out.
  int UnloadDesignForSync();

  Event& m_Connection;
  std::atomic<DWORD>* m_pLastActivity;
  HANDLE m_hDesignUnloaded;
  CSyncRunServices m_Services;
};

// The program's run maker for the FTP manager.
std::unique_ptr<CWorkerThread> MakeSyncRun(Event& connection, std::atomic<DWORD>* lastActivity, HANDLE designUnloaded);

}  // namespace FTP
