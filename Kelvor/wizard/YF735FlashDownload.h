#pragma once
// The cab rotation sensor's flash data download: the dialog's states (idle, or a download
// request pending), its texts, and the dump of the received flash messages as a CAN log text
// file under the program's root folder. The sensor's handler does the transfer and answers the
// request; only the response to the open request is taken.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/framework/Request.h"
#include "devices/j1939/J1939Message.h"

constexpr LONG kYF735FlashDownloadRequest = 78;
constexpr DWORD kYF735FlashDownloadTimeoutMs = 10000;
// The dump never holds more records than the handler keeps.
constexpr size_t kYF735FlashDumpRecordCap = 4096;

// The dump file's text ("\r\n" lines) for the records and the overall status text.
std::string FormatYF735FlashDump(const std::vector<CJ1939Message>& records, const std::string& timestamp, bool success);
// Writes the dump into <root>/YF735FlashData/<timestamp>.asc, making the folder; false (logged)
// when the folder or the file cannot be made or written.
bool WriteYF735FlashDump(const std::string& rootFolder, const std::vector<CJ1939Message>& records,
                         const std::string& timestamp, bool success);

// Whether the download may open: cab rotation guidance on and the sensor (device 91) connected
// (state 3). When not, the message box to show (title, text, what to do) is filled in.
struct CYF735OpeningRefusal {
  std::string title, text, action;
};
bool MayOpenYF735FlashDownload(bool rotationGuidanceFull, int sensorState, CYF735OpeningRefusal* refusal);
// The same with the machine's answers.
bool MayOpenYF735FlashDownload(CYF735OpeningRefusal* refusal);

class CYF735FlashDownload {
 public:
  struct CServices {
    std::function<void(std::shared_ptr<const CRequest>)> publishRequest;
    std::function<void(std::shared_ptr<const CRequest>)> publishCancel;
    std::function<std::vector<CJ1939Message>()> readFlashData;
    // Writes the dump; the file's name as the operator finds it on the card, empty when not written.
    std::function<std::string(const std::vector<CJ1939Message>&, bool success)> writeDump;
  };

  explicit CYF735FlashDownload(CServices services);

  // OK: starts a download unless one is pending; true when it started one.
  bool Start();
  // Esc: true when the dialog closes (no download pending); otherwise asks the sensor to abort.
  bool Escape();
  // A response on the bus: only the one to the pending request counts; true when it did.
  bool OnResponse(const CResponse& response);

  bool IsPending() const { return m_pPending != nullptr; }
  const std::string& GetText() const { return m_strText; }
  // The status line: what the download is doing, or how many messages the last one got and where
  // they went; empty before the first download.
  const std::string& GetStatus() const { return m_strStatus; }

  static constexpr const char* kStartText = "\n\nPress OK to start downloading data from YF735.";

 private:
  CServices m_services;
  std::shared_ptr<const CRequest> m_pPending;
  std::string m_strText = kStartText;
  std::string m_strStatus;
};
