#pragma once
// The terrain log recorder: for every machine position at least the record spacing from the last
// logged one, the two points of the working edge go into the terrain log of the loaded design
// ("Current Terrain <design name>.st" beside the design file, or "Current Terrain NoDesign.st" in
// the data folder), written in blocks of 20 samples. Every failure switches terrain logging off in
// the settings (through the hooks) and reports the error's text and message group once.
//
// The log's folder is the design's folder or the data folder; a design file outside the data
// folder logs to the data folder instead, so the recorder never writes outside it.
//
// One thread uses a recorder (the logging thread's).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Kelvor/extras/TerrainLogWriter.h"

namespace extras {

// One position as the recorder takes it.
struct STerrainPosition {
  bool m_bHasGPSTime = false;
  uint16_t m_wWeek = 0;
  uint32_t m_dwTimeOfWeekMs = 0;
  STerrainPoint m_point1;
  STerrainPoint m_point2;
  int m_nStatusCategory = 0;  // 8: not loggable
  int m_nLevel = 0;
};

// The message box a failure shows.
enum class ETerrainMessage { eNone, eFileAccess, eFileContent, eInternal, eNoCard };

struct STerrainRecorderHooks {
  // Writes TerrainRecordingOnStatus false and raises application event 22.
  std::function<void()> switchOff;
  std::function<void(ETerrainMessage message, int error)> showMessage;
  // The substitute GPS clock for positions without a GPS time: week and time of week now.
  std::function<void(uint16_t* week, uint32_t* timeOfWeekMs)> gpsNow;
};

// The log file of a design file ("" for none), below the data folder.
std::string TerrainLogFileName(const std::string& designFile, const std::string& dataFolder);
// The log text and the message group of an error code.
const char* TerrainErrorText(int error);
ETerrainMessage TerrainErrorMessage(int error);

class CTerrainLogRecorder {
 public:
  static constexpr int kSamplesPerBlock = 20;
  static constexpr int kNoCardError = 18;
  static constexpr int kNoWriterError = 19;

  CTerrainLogRecorder(std::string dataFolder, double spacing, STerrainRecorderHooks hooks);
  ~CTerrainLogRecorder();

  // At the thread's start with recording on: logging when the card is there, else off (error 18).
  void StartUp(bool cardPresent, const std::string& designFile);
  // False (recording switched off, error reported) when the log cannot be opened.
  bool StartLogging(const std::string& designFile);
  void StopLogging();
  void OnPosition(const STerrainPosition& position);
  // The card went: the last block is written first, then recording is off.
  void OnCardRemoved();

  bool IsLogging() const { return m_pWriter != nullptr; }
  const std::string& GetFileName() const { return m_strFileName; }

 private:
  void HandleError(int error);

  const std::string m_strDataFolder;
  const double m_dSpacingSquared;
  STerrainRecorderHooks m_hooks;
  std::unique_ptr<CTerrainLogWriter> m_pWriter;
  std::string m_strFileName;
  bool m_bHasLast = false;
  STerrainPoint m_last;
};

}  // namespace extras
