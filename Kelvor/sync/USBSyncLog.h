#pragma once
// The USB sync log: "USBSync.log" on the drive, one time-stamped entry for each transfer, backup,
// restore, erase or deletion, so the office can read what was done on which machine. Shortened to
// its last 100000 bytes (from a line start) each time a drive is inserted.

#include <string>

namespace USBDataSync {

class CUSBSyncLog {
 public:
  static constexpr unsigned long long kTrimSize = 100000;

  // The log in the given drive folder (a Windows path).
  explicit CUSBSyncLog(const std::string& driveFolder);

  // Appends one entry: the UTC stamp ("03Mar 14:05:09.042"), a space and the text, whose later
  // lines are indented under its first character; CR LF ends it. A log that cannot be opened
  // (no drive) gets nothing and the program log says so.
  void Write(const std::string& text);

  // Keeps the last kTrimSize bytes, starting after the first line feed in them. The new log is
  // written beside the old one and put in its place in one step, so a failure keeps the old log.
  void Trim();

  const std::string& GetPath() const { return m_strPath; }
  // The indent of continuation lines: a stamp and its space.
  static size_t ContinuationIndent();

 private:
  const std::string m_strPath;
};

// The log of the program's drive folder, made on first use. Every log object writes under one
// process-wide lock, so entries from the UI thread and the engine never interleave.
CUSBSyncLog& GetUSBSyncLog();

// The entry as Write puts it after the stamp and its space: indented continuation lines, CR LF.
std::string FormatUSBSyncLogText(const std::string& text);

// Removes trailing carriage returns and line feeds.
std::string TrimLineBreaks(std::string text);

}  // namespace USBDataSync
