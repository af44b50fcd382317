/*
 * Fetches flash messages through one pending request at a time and turns them into a CAN log text
 * file. Start publishes a request and keeps it, Escape publishes a cancel for that same object,
 * and OnResponse, once the identifier matches, has the records read and written and then drops the
 * request. The pending pointer is the state that decides what these three do. The class reaches
 * the bus and the disk only through its injected services; the free functions below do the
 * formatting, the writing and the check before opening.
 */
#include "Kelvor/wizard/YF735FlashDownload.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/trace/Trace.h"

namespace {

// A format takes the text first and the number second; one with a single %s leaves the value
// unused, so the same helper serves messages with and without an error code.
void Log(LONG level, const char* format, const char* text, int value = 0) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text, value);
}

}  // namespace

std::string FormatYF735FlashDump(const std::vector<CJ1939Message>& records, const std::string& timestamp,
                                 bool success) {
  std::string text = "YF735 Flash Data Dump - " + timestamp + "\r\n";
  text += std::string("Overall flash data dump status: ") + (success ? "Success" : "Aborted") + "\r\n";
  text += "NOTE: The CAN channel is set to 1 and not determined at runtime.\r\n\r\n";
  // With 5000 records the first 4096 become rows and the later ones are left out. OnResponse
  // applies the same cap to its count, so the status line agrees with the file.
  const size_t count = std::min(records.size(), kYF735FlashDumpRecordCap);
  for (size_t i = 0; i < count; ++i) {
    const CJ1939Message& m = records[i];
    // With a 32-bit tick the longest time is 4294967.295000, and even a ten-digit length then
    // keeps the row under 80 characters, so its "\r\n" is not cut off.
    char line[160];
    // Bytes at or past the data length print as 00 (GetByte never reads past the data). A
    // record's time is its arrival tick in ms; the log's first column is seconds.
    std::snprintf(line, sizeof line, "%.6f 1  %08x       Rx   d %u %02x %02x %02x %02x %02x %02x %02x %02x\r\n",
                  m.m_dwTime / 1000.0, static_cast<unsigned>(m.GetIdentifier()), static_cast<unsigned>(m.GetLength()),
                  m.GetByte(0), m.GetByte(1), m.GetByte(2), m.GetByte(3), m.GetByte(4), m.GetByte(5), m.GetByte(6),
                  m.GetByte(7));
    text += line;
  }
  text += "\r\n--------- End of log ---------\r\n\r\n";
  return text;
}

bool WriteYF735FlashDump(const std::string& rootFolder, const std::vector<CJ1939Message>& records,
                         const std::string& timestamp, bool success) {
  const std::filesystem::path folder = std::filesystem::path(rootFolder) / "YF735FlashData";
  Log(eTraceInfo, "YF735FlashData folder will be created under: %s", rootFolder.c_str());
  std::error_code error;
  // The folder is looked for first because create_directories also returns false when there was
  // nothing to create, which would be taken for a failure here. Passing the error code keeps both
  // calls from throwing on file system errors.
  if (!std::filesystem::is_directory(folder, error)) {
    if (!std::filesystem::create_directories(folder, error)) {
      Log(eTraceError, "Failed to create the directory %s, error code %d", folder.c_str(), error.value());
      return false;
    }
    Log(eTraceInfo, "Created folder: %s to write YF735 flash data", folder.c_str());
  }
  const std::filesystem::path file = folder / (timestamp + ".asc");
  // Binary mode leaves the "\r\n" already in the text untranslated, and an earlier dump with the
  // same timestamp is replaced.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    Log(eTraceError, "Failed to open the file %s, error code %d", file.c_str(), errno);
    return false;
  }
  Log(eTraceInfo, "Opened file: %s to write YF735 flash data", file.c_str());
  const std::string text = FormatYF735FlashDump(records, timestamp, success);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a disk that fills up only at that point still sets the stream's
  // failure state and gives false.
  out.close();
  return static_cast<bool>(out);
}

bool MayOpenYF735FlashDownload(bool rotationGuidanceFull, int sensorState, CYF735OpeningRefusal* refusal) {
  // Guidance is checked first, so when both conditions fail the operator is told about the machine
  // settings. The refusal is written only when the answer is false and must not be null then.
  if (!rotationGuidanceFull) {
    *refusal = {"YF735 Flash Data Dump", "Cab rotation support not enabled. Check your machine settings.",
                "Press OK or Esc to continue."};
    return false;
  }
  if (sensorState != 3) {
    *refusal = {"YF735 Flash Data Download", "The sensor is not connected or configured properly.",
                "Press OK or Esc to continue."};
    return false;
  }
  return true;
}

bool MayOpenYF735FlashDownload(CYF735OpeningRefusal* refusal) {
  constexpr int kYF735Device = 91;
  return MayOpenYF735FlashDownload(IsExcavatorRotationGuidanceFull(), GetDeviceConnectionState(kYF735Device), refusal);
}

CYF735FlashDownload::CYF735FlashDownload(CServices services) : m_services(std::move(services)) {}

bool CYF735FlashDownload::Start() {
  if (m_pPending) return false;
  // The kept object is the published one: OnResponse compares its identifier and Escape hands it
  // back to name the request to cancel.
  m_pPending = std::make_shared<const CRequest>(kYF735FlashDownloadRequest, 0, kYF735FlashDownloadTimeoutMs);
  m_services.publishRequest(m_pPending);
  m_strStatus = "Downloading flash data...";
  return true;
}

bool CYF735FlashDownload::Escape() {
  if (!m_pPending) return true;
  // The request stays pending after this, so Start keeps refusing and another Escape publishes the
  // cancel again until OnResponse takes the answer.
  m_services.publishCancel(m_pPending);
  m_strStatus = "Aborting the download...";
  return false;
}

bool CYF735FlashDownload::OnResponse(const CResponse& response) {
  if (!m_pPending || response.m_dwRequestId != m_pPending->GetId()) return false;
  constexpr const char* kNotSaved =
      "Downloaded flash data could not be saved. Check disk space.\n\nPress ESC to close the flash download app.";
  // A complete (0) or aborted (2) dump is written with what arrived; anything else is a failure.
  const bool complete = response.m_lStatus == 0;
  if (complete || response.m_lStatus == 2) {
    const std::vector<CJ1939Message> records = m_services.readFlashData();
    const std::string file = m_services.writeDump(records, complete);
    // The failed save is tested before the status, so an aborted dump that could not be written
    // also says so instead of pointing to a file.
    if (file.empty())
      m_strText = kNotSaved;
    else if (complete)
      m_strText =
          "Flash data successfully downloaded.\n\nUse USB File Transfer dialog to get the data.\n\n"
          "Press ESC to close the flash download app.";
    else
      m_strText =
          "Flash data download aborted.\n\nUse USB File Transfer dialog to get the data downloaded so "
          "far.\n\nPress OK to retry or ESC to close the flash download app.";
    const size_t count = std::min(records.size(), kYF735FlashDumpRecordCap);
    m_strStatus = std::to_string(count) + (count == 1 ? " message " : " messages ") +
                  (file.empty() ? "received, not saved" : "saved in " + file);
  } else {
    m_strText =
        "Flash data download failed.\n\nPossible problems:\n\n 1) Sensor not connected.\n 2) Sensor not "
        "responding.\n\nPress ESC to close the flash download app.";
    m_strStatus = "Download failed";
  }
  // Every accepted status ends here, failures included, so Start works again; both texts stay for
  // the dialog to show.
  m_pPending.reset();
  return true;
}
