#include "devices/stream/LawicelCANClientThread.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Library.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace HW {

namespace {
std::atomic<bool> g_bMissingLibraryLogged{false};
constexpr DWORD kStatusPeriodMs = 10000;
}  // namespace

CUSBReaderThread::CUSBReaderThread(const CCanusbEntryPoints& entries, CanusbdrvHandle handle, Push push)
    : CThreadedModule(nullptr), m_entries(entries), m_handle(handle), m_push(std::move(push)) {}

CUSBReaderThread::~CUSBReaderThread() { EndThreadBeforeDestruction(); }

void CUSBReaderThread::ThreadBody() {
  while (!IsStopRequested()) {
    CanusbdrvMessage message{};
    if (m_entries.Read(m_handle, &message) > 0) {
      CCANFrame frame;
      frame.id = message.id;
      frame.length = message.len > 8 ? 8 : message.len;
      std::memcpy(frame.data, message.data, 8);
      frame.extended = 0;
      frame.channel = 0;
      frame.time = GetCurrentTickCount();
      m_push(frame);
    }
    WaitForSingleObject(GetStopEvent(), 1);
  }
}

CLawicelCAN_ClientThread::CLawicelCAN_ClientThread() {
  m_hLibrary = LoadLibrary("canusbdrv");
  if (m_hLibrary) {
    m_entries.Open = host::GetProcAddressAs<PFN_canusb_Open>(m_hLibrary, "canusb_Open");
    m_entries.Close = host::GetProcAddressAs<PFN_canusb_Close>(m_hLibrary, "canusb_Close");
    m_entries.Read = host::GetProcAddressAs<PFN_canusb_Read>(m_hLibrary, "canusb_Read");
    m_entries.Write = host::GetProcAddressAs<PFN_canusb_Write>(m_hLibrary, "canusb_Write");
    m_entries.Status = host::GetProcAddressAs<PFN_canusb_Status>(m_hLibrary, "canusb_Status");
    m_entries.VersionInfo = host::GetProcAddressAs<PFN_canusb_VersionInfo>(m_hLibrary, "canusb_VersionInfo");
    m_entries.Flush = host::GetProcAddressAs<PFN_canusb_Flush>(m_hLibrary, "canusb_Flush");
    if (!m_entries.Open || !m_entries.Close || !m_entries.Read || !m_entries.Write || !m_entries.Status ||
        !m_entries.VersionInfo || !m_entries.Flush) {
      m_entries = CCanusbEntryPoints{};
      FreeLibrary(m_hLibrary);
      m_hLibrary = nullptr;
    }
  }
  if (m_hLibrary) {
    WriteCategoryTrace(GetHalTraceCategory(), 1, "Found canusb dll");
  } else if (!g_bMissingLibraryLogged.exchange(true)) {
    WriteCategoryTrace(GetHalTraceCategory(), 1, "Did not find canusb dll (this message will only be shown once)");
  }
}

CLawicelCAN_ClientThread::~CLawicelCAN_ClientThread() {
  EndThreadBeforeDestruction();
  CloseTransport();
  if (m_hLibrary) FreeLibrary(m_hLibrary);
}

bool CLawicelCAN_ClientThread::OpenTransport() {
  if (!m_hLibrary) return false;
  CloseTransport();
  const CanusbdrvHandle handle = m_entries.Open(nullptr, "250", 0, 0xFFFFFFFFu, CANUSBDRV_FLAG_TIMESTAMP);
  if (handle <= 0) {
    WriteCategoryTrace(GetHalTraceCategory(), 3, "Failed opening canusb device");
    return false;
  }
  m_handle = handle;
  char version[512] = {};
  m_entries.VersionInfo(m_handle, version);
  WriteCategoryTrace(GetHalTraceCategory(), 1, "Opened canusb device, handle = 0x%x, versioninfo = %s", m_handle,
                     version);
  m_bStatusChecked = false;
  m_pReader = std::make_unique<CUSBReaderThread>(m_entries, m_handle, [this](const CCANFrame& frame) { PushReceived(frame); });
  m_pReader->Start();
  return true;
}

bool CLawicelCAN_ClientThread::CloseTransport() {
  if (!m_hLibrary) return false;
  if (m_handle == 0) return true;
  if (m_pReader) {
    m_pReader->Die(500);
    m_pReader.reset();
  }
  m_entries.Close(m_handle);
  m_handle = 0;
  WriteCategoryTrace(GetHalTraceCategory(), 1, "Closed canusb device");
  return true;
}

void CLawicelCAN_ClientThread::TransmitStep() {
  if (m_handle == 0) return;
  const DWORD now = GetTickCount();
  if (!m_bStatusChecked || host::TickDifference(now, m_dwLastStatusTick) >= static_cast<int32_t>(kStatusPeriodMs)) {
    m_bStatusChecked = true;
    m_dwLastStatusTick = now;
    const CanusbdrvResult status = m_entries.Status(m_handle);
    if (status == CANUSBDRV_ERROR_TIMEOUT || (status > 0 && (status & CANUSBDRV_STATUS_BUS_ERROR))) {
      WriteCategoryTrace(GetHalTraceCategory(), 3, "canusb device timed out");
      SetDisconnected();
      return;
    }
    if (status != 0) WriteCategoryTrace(GetHalTraceCategory(), 1, "canusb status is non-zero: 0x%x", status);
  }
  // A frame leaves the queue only once the driver took it; a refused frame waits for the next
  // step (the queue is bounded, so a stuck adapter makes Transmit refuse rather than grow it).
  DrainTransmitQueue([this](const CCANFrame& frame) {
    CanusbdrvMessage message{};
    message.id = frame.id;
    message.timestamp = 0;
    message.flags = frame.extended ? CANUSBDRV_MSG_EXTENDED : 0;
    message.len = frame.length > 8 ? 8 : frame.length;
    std::memcpy(message.data, frame.data, 8);
    return m_entries.Write(m_handle, &message) == CANUSBDRV_OK;
  });
  m_entries.Flush(m_handle, 0);
}

}  // namespace HW
