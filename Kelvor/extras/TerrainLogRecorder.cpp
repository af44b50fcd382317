/*
 * Logs machine positions into the terrain file of the loaded design and turns logging off when
 * something fails. StartLogging picks the file name, creates its folder and puts a
 * CTerrainLogWriter in m_pWriter. That pointer is the on/off state, so OnPosition ignores
 * positions while it is empty. OnPosition thins positions by plan distance and passes the rest to
 * the writer. Failures that stop logging go through HandleError, which calls the hooks, and a
 * later StartLogging begins with a new writer.
 */
#include "Kelvor/extras/TerrainLogRecorder.h"

#include <filesystem>

#include "SharedLib/trace/Trace.h"

namespace extras {
namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

namespace fs = std::filesystem;

// Whether the path lies inside the folder, once both are made absolute and normal.
bool IsBelow(const fs::path& path, const fs::path& folder) {
  // The comparison works on path text only, so neither path has to exist. "/data/../etc" becomes
  // "/etc", which relative to "/data" is "../etc" and so lies outside. The folder itself gives "."
  // and counts as inside. An empty result means the two paths have no relative form, such as
  // different drives.
  const fs::path relative =
      fs::absolute(path).lexically_normal().lexically_relative(fs::absolute(folder).lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::string TerrainLogFileName(const std::string& designFile, const std::string& dataFolder) {
  if (designFile.empty()) return (fs::path(dataFolder) / "Current Terrain NoDesign.st").string();
  const fs::path design(designFile);
  // An extension is replaced and a missing one added, so "Road1.dsg" and "Road1" both give
  // "Current Terrain Road1.st" and share a log when their folder is the same.
  fs::path name = design.filename();
  name.replace_extension(".st");
  // A bare file name has no parent path and goes to the data folder.
  const fs::path folder = design.has_parent_path() && IsBelow(design.parent_path(), dataFolder) ? design.parent_path()
                                                                                                : fs::path(dataFolder);
  return (folder / ("Current Terrain " + name.string())).string();
}

// Returns null for 18 and for unknown codes. HandleError then traces no text, which is why both
// users of kNoCardError trace their own line.
const char* TerrainErrorText(int error) {
  switch (error) {
    case 1: return "eTLUnableToOpenForAppend, File exists but unable to open for write.";
    case 2: return "Unexpected version of Terrain Log file";
    case 3: return "eTLErrorInHeader, Terrain Log Header not in expected format";
    case 4: return "File Exception caught reading Terrain Log file, cause.";
    case 5:
    case 7: return "Unknown exception caught reading Terrain Log file";
    case 6: return "File Exception caught writing Terrain Log file";
    case 8: return "eTLOutOfSpaceOnDataCard, expected that CF card is out of memory or disk space";
    case 9: return "Terrain Logging: Last origin time less than current time.";
    case 10: return "eTLBufferNumberInvalid, unexpected Terrain Logging error.";
    case 11: return "eTLUnableToAllocateBuffer, expected that CF card is out of memory";
    case 12: return "eTLInvalidPositionRecord, unexpected Terrain Logging error.";
    case 13: return "eTLFileWriterNotInitialised, unexpected Terrain Logging error.";
    case 14: return "eTLUnableToRead, expected that file is corrupt.";
    case 15: return "eTLUnableToLocateNextWriteablePosition, expected that file is corrupt.";
    case 16: return "File Exception caught closing Terrain Log file";
    case 17: return "File Exception caught seeking through Terrain Log file";
    case 19: return "eTLNoLogFileWriterObject, unexpected Terrain Logging error.";
    default: return nullptr;
  }
}

// Codes 2, 8, 9, 11 and 19 fall to eNone, so HandleError shows no message box for them but still
// calls switchOff.
ETerrainMessage TerrainErrorMessage(int error) {
  switch (error) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 16:
    case 17: return ETerrainMessage::eFileAccess;
    case 3:
    case 14:
    case 15: return ETerrainMessage::eFileContent;
    case 10:
    case 12:
    case 13: return ETerrainMessage::eInternal;
    case 18: return ETerrainMessage::eNoCard;
    default: return ETerrainMessage::eNone;
  }
}

CTerrainLogRecorder::CTerrainLogRecorder(std::string dataFolder, double spacing, STerrainRecorderHooks hooks)
    : m_strDataFolder(std::move(dataFolder)), m_dSpacingSquared(spacing * spacing), m_hooks(std::move(hooks)) {}

CTerrainLogRecorder::~CTerrainLogRecorder() { StopLogging(); }

// Does not touch m_pWriter, so callers must have dropped the writer before coming here. Hooks left
// empty are skipped.
void CTerrainLogRecorder::HandleError(int error) {
  if (m_hooks.switchOff) m_hooks.switchOff();
  if (const char* text = TerrainErrorText(error)) WriteTraceIfEnabled(kError, "%s", text);
  const ETerrainMessage message = TerrainErrorMessage(error);
  if (message != ETerrainMessage::eNone && m_hooks.showMessage) m_hooks.showMessage(message, error);
}

void CTerrainLogRecorder::StartUp(bool cardPresent, const std::string& designFile) {
  if (cardPresent) {
    StartLogging(designFile);
    return;
  }
  // The name is worked out here because m_strFileName is only set by StartLogging.
  WriteTraceIfEnabled(kInfo, "Terrain Logging Disabled for %s.",
                      TerrainLogFileName(designFile, m_strDataFolder).c_str());
  WriteTraceIfEnabled(kInfo, "Terrain Logging turned off at startup. No data card inserted.");
  HandleError(kNoCardError);
}

bool CTerrainLogRecorder::StartLogging(const std::string& designFile) {
  if (m_pWriter) StopLogging();
  m_strFileName = TerrainLogFileName(designFile, m_strDataFolder);
  std::error_code error;
  fs::create_directories(fs::path(m_strFileName).parent_path(), error);
  // A failure here is only traced, because Initialise decides whether the file can be used.
  if (error) WriteTraceIfEnabled(kError, "Failed to create directory for *st file");
  auto writer = std::make_unique<CTerrainLogWriter>(m_strFileName, kSamplesPerBlock);
  if (!writer->Initialise()) {
    WriteTraceIfEnabled(kError, "Failed to initialise Terrain Logging file %s.", m_strFileName.c_str());
    // The writer's own error code is not passed on. Code 19 stands for every failed start, so the
    // user sees no message box.
    HandleError(kNoWriterError);
    return false;
  }
  // The writer is taken over only after Initialise succeeds, so IsLogging never reports true for a
  // log that did not open.
  m_pWriter = std::move(writer);
  // The first position of a new log is taken wherever it lies.
  m_bHasLast = false;
  WriteTraceIfEnabled(kInfo, "Terrain Logging Enabled for %s.", m_strFileName.c_str());
  return true;
}

void CTerrainLogRecorder::StopLogging() {
  if (!m_pWriter) return;
  // Close writes the part-filled block. Destroying the writer afterwards also removes a file it
  // created that never received a sample.
  m_pWriter->Close();
  m_pWriter.reset();
  WriteTraceIfEnabled(kInfo, "Terrain Logging Disabled for %s.", m_strFileName.c_str());
}

void CTerrainLogRecorder::OnPosition(const STerrainPosition& position) {
  if (!m_pWriter) return;
  if (m_bHasLast) {
    const double dn = position.m_point1.m_dNorthing - m_last.m_dNorthing;
    const double de = position.m_point1.m_dEasting - m_last.m_dEasting;
    // Squares are compared to save a square root, and elevation does not count. With a spacing of
    // 0.5 m, a move of 0.3 m gives 0.09 < 0.25 and is skipped, while 0.6 m gives 0.36 and passes.
    if (dn * dn + de * de < m_dSpacingSquared) return;
  }
  STerrainSample sample;
  if (position.m_bHasGPSTime) {
    sample.m_wWeek = position.m_wWeek;
    sample.m_dwTimeOfWeekMs = position.m_dwTimeOfWeekMs;
  } else if (m_hooks.gpsNow) {
    // Without this hook the week and time stay 0.
    m_hooks.gpsNow(&sample.m_wWeek, &sample.m_dwTimeOfWeekMs);
  }
  sample.m_point1 = position.m_point1;
  sample.m_point2 = position.m_point2;
  m_last = position.m_point1;
  m_bHasLast = true;
  // Values out of range, such as category 8, are dropped quietly here. AddSample would refuse them
  // with error 12, which would end logging. The check also has to come before the casts, as 256
  // would turn into 0.
  if (position.m_nLevel < 0 || position.m_nLevel > 15 || position.m_nStatusCategory < 0 ||
      position.m_nStatusCategory > 7) {
    return;
  }
  sample.m_bStatusCategory = static_cast<uint8_t>(position.m_nStatusCategory);
  sample.m_bLevel = static_cast<uint8_t>(position.m_nLevel);
  // Error 9 is let through because the writer has stored that sample under a new origin.
  if (!m_pWriter->AddSample(sample) && m_pWriter->GetError() != eTLOriginTimeAfterSample) {
    // The code is read first because the writer holds it. With the writer gone, later positions
    // return at the top, so a failure is reported once.
    const int error = m_pWriter->GetError();
    m_pWriter.reset();
    HandleError(error);
  }
}

void CTerrainLogRecorder::OnCardRemoved() {
  StopLogging();
  WriteTraceIfEnabled(kError, "User removed Data Card while Terrain Logging was enabled.");
  HandleError(kNoCardError);
}

}  // namespace extras
