/*
 * Turns a receiver's status word into trace lines and returns the bits it dealt with. A table pass
 * logs the conditions that have fixed lines; separate steps then raise operator warnings and log
 * the additional bits, the reboot reason and the other code. Warnings go through one sink shared
 * by the whole process, which a mutex guards so that it can be replaced while another thread is
 * decoding.
 */
#include "devices/handlers/ReceiverStatusDecoder.h"

#include <mutex>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr UINT kBaseStationErrorTitle = 1162;     // "Base Station Error"
constexpr UINT kBasePositionChangedText = 2274;   // "Your GPS base station coordinates have changed."
constexpr UINT kPoorResultsWhatToDo = 2275;       // "Continued operation may give poor results. "
constexpr UINT kUnrecognisedAntennaText = 4200;   // the receivers do not know the base's antenna
constexpr UINT kContactSiteManagerWhatToDo = 44;  // no high-accuracy positions: call the site manager

constexpr uint16_t kRebootedBit = 0x0001;
constexpr uint16_t kHardResetBit = 0x0004;
constexpr uint16_t kSlaveCrashedBit = 0x0100;
constexpr uint16_t kBasePositionChangedBit = 0x0200;
constexpr uint16_t kUnrecognisedAntennaBit = 0x1000;
// Bits 10 to 14. The range includes kUnrecognisedAntennaBit, so flags of 0x1000 give the antenna
// line and also "Additional bits set: 0x1000".
constexpr uint16_t kAdditionalBits = 0x7C00;
constexpr uint16_t kOtherCodeBit = 0x8000;

// The conditions with a line of their own, in the order they are logged. The lines with "%s" name
// the receiver.
struct SStatusLine {
  uint16_t mask;
  // Used directly as the format, with the receiver's name as the one argument. A row may hold one
  // %s or none, but no other conversion.
  const char* line;
};
constexpr SStatusLine kStatusLines[] = {
    {0x0001, "GPS Receiver Status: Rebooted (%s)."},
    {0x0002, "GPS Receiver Status: Rebooted (Slave)."},
    {0x0004, "GPS Receiver Status: Hard Reset (%s)."},
    {0x0008, "GPS Receiver Status: Slave Upgrade Succeeded."},
    {0x0020, "GPS Receiver Status: Slave Connection Failed."},
    {0x0040, "GPS Receiver Status: Recovered from SPI Busy (%s)."},
    {0x0080, "GPS Receiver Status: CAN Bus off Recovered from (%s)."},
    {0x0100, "GPS Receiver Status: Slave Crashed."},
    {0x0200, "GPS Receiver Status: Base Position Changed (%s)."},
    {0x1000, "GPS Receiver Status: Unrecognized antenna type in corrections (%s)."},
};

struct SCrashText {
  uint32_t code;
  const char* text;
};
// Codes that match exactly; the radio failures cover a range and are tested in ReceiverCrashText
// after this table.
constexpr SCrashText kCrashTexts[] = {
    {0x70000001, "Invalid real memory access"},
    {0x70000002, "Bad word alignment"},
    {0x70000003, "Trace exception"},
    {0x70000004, "Invalid or unimplemented instruction"},
    {0x70000005, "Instruction TLB error"},
    {0x70000006, "Data TLB error"},
    {0x70000007, "Data breakpoint"},
    {0x70000008, "Instruction breakpoint"},
    {0x70000009, "Peripheral breakpoint"},
    {0x7000000A, "Development port"},
    {0x7000000B, "PLL Lock of Lock detected"},
    {0x7000000C, "Watchdog timer caused a reset"},
    {0x7000000D, "Auto-reset after checkstop"},
    {0x7000000E, "CBT task hasn't run in 2 minutes"},
    {0x7000000F, "Error in the shared-SPI driver"},
    {0x70000010, "Task received an unexpected message"},
    {0x70000011, "Task received an unexpected interrupt"},
    {0x70000012, "Overflowed diagnostic output buffer"},
    {0x80000001, "BM interrupt overrun"},
    {0x80000002, "Code shift range"},
    {0x80000003, "LM Task overrun"},
    {0x80000004, "MM task overrun"},
    {0x80000005, "SC RTC count clear"},
    {0x80000006, "PF COCOM limit"},
    {0x80000007, "GPS Conf BB failed"},
    {0x80000008, "Nav Data BB failed"},
    {0x80000009, "Synth unlock"},
    {0x8000000A, "N channels violation"},
    {0xE0000001, "Bus error"},
    {0xE0000002, "Address error"},
    {0xE0000003, "illegal instruction"},
    {0xE0000004, "zero divide"},
    {0xE0000005, "CHK instruction"},
    {0xE0000006, "TRAPV instruction"},
    {0xE0000007, "Privilege instruction"},
    {0xE0000008, "Serious interrupt"},
    {0xE0000009, "Misc UNH interrupt"},
};

std::mutex g_sinkLock;
// The static is built on first use, so a sink can be registered even during static initialisation.
// Callers hold g_sinkLock for as long as they use the returned reference.
ReceiverStatusWarningSink& Sink() {
  static ReceiverStatusWarningSink sink;
  return sink;
}

// Copies the sink under the lock and calls the copy after releasing it. A message box may stay
// open for long, and a sink that itself called SetReceiverStatusWarningSink would otherwise block
// on the mutex its own thread holds. A copy taken just before a withdrawal can still be called
// afterwards, so whatever a sink refers to must outlive that call.
void WarnOperator(UINT titleId, UINT textId, UINT whatToDoId) {
  ReceiverStatusWarningSink sink;
  {
    std::lock_guard<std::mutex> guard(g_sinkLock);
    sink = Sink();
  }
  if (sink) {
    sink(titleId, textId, AppendPressOKToContinue(whatToDoId));
  } else {
    WriteTraceIfEnabled(kInfo, "GPS Receiver Status: no operator message box for string %u", textId);
  }
}

// With the control box forwarding the receivers' GGA over the machine radio, the base station is
// ours and its moves are expected.
bool BaseMovesAreExpected() {
  CKelvorRegKey* key = GetRadioSettingsKey();
  // Both settings must hold. Without a settings key the answer is false, so the operator is
  // warned.
  return key && key->GetBool(regid::Radio::ControlBoxGGA) && key->GetByte(regid::Radio::Radio) == 1;
}

void LogRebootReason(const CGPSReceiverStatus& status, const char* receiver) {
  // Widened to unsigned to match the %x conversion in the default case.
  const unsigned reason = status.m_bRebootReason;
  switch (reason) {
    case 0: return;
    case 1:
      WriteTraceIfEnabled(kInfo, "GPS Receiver Status (%s): Rebooted due to power failure/normal reboot.", receiver);
      return;
    case 2:
      // The crash code is looked at only for this reason; the other reasons ignore it.
      WriteTraceIfEnabled(kInfo, "GPS Receiver Status (%s) : Rebooted due to receiver crash. (%s)", receiver,
                          ReceiverCrashText(status.m_dwCrashCode));
      return;
    case 3: WriteTraceIfEnabled(kInfo, "GPS Receiver Status (%s) : Rebooted due to hard reset.", receiver); return;
    case 4: WriteTraceIfEnabled(kInfo, "GPS Receiver Status (%s) : Rebooted due to soft reset.", receiver); return;
    default:
      WriteTraceIfEnabled(kInfo, "GPS Receiver Status (%s) : Rebooted due to unknown reason. (0x%x)", receiver, reason);
      return;
  }
}

}  // namespace

const char* ReceiverCrashText(uint32_t crashCode) {
  for (const SCrashText& entry : kCrashTexts)
    if (entry.code == crashCode) return entry.text;
  // The low 16 bits are free here: 0x70081234 also gives "Radio Failure". No table row lies in
  // this range, so the order of the two tests does not matter.
  if (crashCode >= 0x70080000 && crashCode <= 0x7008FFFF) return "Radio Failure";
  return "Reason unknown";
}

void SetReceiverStatusWarningSink(ReceiverStatusWarningSink sink) {
  std::lock_guard<std::mutex> guard(g_sinkLock);
  // An empty function is stored like any other; WarnOperator tests for it and writes a log line
  // instead.
  Sink() = std::move(sink);
}

// Works from the flags alone to decide what to report. For example, 0x0201 logs the reboot and
// base-position lines, may warn the operator, logs the reboot reason and returns 0x0201.
uint16_t DecodeReceiverStatus(const CGPSReceiverStatus& status, const char* receiver, bool suppressBaseWarning) {
  const uint16_t flags = status.m_wStatusFlags;
  // A reboot reason or other code that arrives without any flag set is not logged.
  if (flags == 0) return 0;
  uint16_t handled = 0;
  for (const SStatusLine& entry : kStatusLines) {
    if (!(flags & entry.mask)) continue;
    WriteTraceIfEnabled(kInfo, entry.line, receiver);
    handled |= entry.mask;
  }
  // Suppression affects only the message box: the table pass has already logged the bit and marked
  // it handled. The settings are read last, only when a warning would otherwise be due.
  if ((flags & kBasePositionChangedBit) && !suppressBaseWarning && !BaseMovesAreExpected())
    WarnOperator(kBaseStationErrorTitle, kBasePositionChangedText, kPoorResultsWhatToDo);
  if (flags & kUnrecognisedAntennaBit)
    WarnOperator(kBaseStationErrorTitle, kUnrecognisedAntennaText, kContactSiteManagerWhatToDo);
  if (const unsigned additional = flags & kAdditionalBits) {
    WriteTraceIfEnabled(kInfo, "GPS Receiver Status (%s): Additional bits set: 0x%x", receiver, additional);
    handled |= additional;
  }
  // One reason line is written even if several of these bits are set. Nothing is added to handled,
  // because all three bits have rows in kStatusLines.
  if (flags & (kRebootedBit | kHardResetBit | kSlaveCrashedBit)) LogRebootReason(status, receiver);
  if (flags & kOtherCodeBit) {
    WriteTraceIfEnabled(kInfo, "GPS Receiver Status (%s) : Other Code set to 0x%x", receiver,
                        static_cast<unsigned>(status.m_bOtherCode));
    handled |= kOtherCodeBit;
  }
  // A bit that no step covers, such as 0x0010, is neither logged nor returned, so the caller can
  // tell it from the handled ones.
  return handled;
}
