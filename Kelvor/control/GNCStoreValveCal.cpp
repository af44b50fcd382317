/*
 * Moves valve calibration tables between the registry and a text file on the storage card, and
 * converts a stored table into command and speed pairs for an actuator record. Saving writes one
 * block for each axis whose automatic bit is set, with the serial line of its valve module.
 * Loading collects the tables from the whole text first and touches the registry only if every one
 * of them was read. Saving and loading both publish their result as a UI event and return the same
 * value.
 */
#include "Kelvor/control/GNCStoreValveCal.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ValveCalibrationFiles.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "gnc/MachineDescription.h"
#include "gnc/ValveDriveScale.h"
#include "host/file/FileSystem.h"
#include "settings/registry/Registry.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/registry/ValveCalibrationData.h"

namespace {

constexpr int kMasks[3] = {4, 1, 2};
// Runs parallel to kMasks: entry i is the automatic state bit for mask i, so the two must keep the
// same order. That order, 4, 1, 2, is also the order of the blocks in the file.
constexpr unsigned kAutoBitOfMask[3] = {1u << 2, 1u << 0, 1u << 1};
constexpr int kUIEventValveFile = 94;

void Log(LONG level, const char* format, const std::string& argument = std::string()) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), level}, format, argument.c_str());
}

// An entry with no rows counts as missing. The outputs are reset before the lookup, so without a
// registry the caller gets an empty table and time 0.
bool GetTable(int mask, CValveCalibrationData* record, LONG* time) {
  record->Clear();
  *time = 0;
  CRegistry* registry = GetRegistry();
  return registry && registry->GetValveCalibration(mask, record, time) && record->GetCount() > 0;
}

std::string FormatFileStamp(time_t time) {
  std::tm local{};
  if (!localtime_r(&time, &local)) return "NOCAL";
  char text[64];
  // Only the hour and minute are padded: 5 March 2024 at 09:07 gives 202435_0907.
  std::snprintf(text, sizeof text, "%d%d%d_%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

// A stamp the reader refuses (the start of 1970, or none that converts) is not written: the block
// then goes out as version 1.0, which carries no time, so the file still reads back.
bool HasReadableTime(time_t time) {
  std::tm local{};
  if (!localtime_r(&time, &local)) return false;
  // The comparison is in local time and stops at the minute: where local time is UTC, times 0 to
  // 59 are refused and 60 is accepted.
  return !(local.tm_year == 70 && local.tm_mon == 0 && local.tm_mday == 1 && local.tm_hour == 0 && local.tm_min == 0);
}

void WriteBlock(std::ostream& output, int mask, const std::string& serialLine, time_t time,
                const CValveCalibrationData& record) {
  if (HasReadableTime(time)) {
    WriteValveCalibrationSection(output, mask, serialLine, time, record);
    return;
  }
  output << "Valve Calibration Table (valve mask: " << mask << ", version: 1.0)\r\n" << serialLine << "\r\n";
  record.WriteText(output);
}

}  // namespace

// Only the services the caller left empty get a default, so each can be replaced separately.
CGNCStoreValveCal::CGNCStoreValveCal(CServices services) : m_services(std::move(services)) {
  if (!m_services.autoControlsState) m_services.autoControlsState = [] { return QueryControlsState(0); };
  if (!m_services.allowAnySerial)
    // Any serial is taken only while the developer menu is open as well, so a stray registry value
    // alone never applies another module's tables.
    m_services.allowAnySerial = [] {
      CKelvorRegKey* common = GetSectionKey(ESection::eCommonApplication);
      return common && common->GetBool(regid::CommonApplication::AllowAnyValveSerialNumber) && IsDeveloperMenuEnabled();
    };
  if (!m_services.publishUIEvent)
    m_services.publishUIEvent = [](int event, unsigned result) { PublishSimpleUIEvent(event, result); };
}

std::string CGNCStoreValveCal::SerialLine(int mask) {
  CKelvorRegKey* controls = GetSectionKey(ESection::eControls);
  if (!controls) return FormatSerialLine(nullptr, 0);
  // Mask 2 belongs to the auxiliary module only while state bit 1 is set. With state 6, mask 2
  // takes the auxiliary serial and mask 4 the main one; with state 4 both take the main one.
  const bool bAuxModule = mask == 2 && (m_services.autoControlsState() & (1u << 1)) != 0;
  const CRegistryBlob blob = controls->GetBlob(bAuxModule ? regid::Controls::AuxValveModuleSerialNumber
                                                          : regid::Controls::ValveModuleSerialNumber);
  return FormatSerialLine(blob.GetData(), static_cast<size_t>(blob.GetSize()));
}

std::string CGNCStoreValveCal::BuildFileText() {
  std::ostringstream text;
  const unsigned state = m_services.autoControlsState();
  for (int i = 0; i < 3; ++i) {
    // State 5 has bits 0 and 2 set, so the file gets the blocks for masks 4 and 1 and none for
    // mask 2.
    if ((state & kAutoBitOfMask[i]) == 0) continue;
    CValveCalibrationData record;
    LONG time = 0;
    // The result is not checked: an axis that is switched on but has no table still gets its
    // block.
    GetTable(kMasks[i], &record, &time);
    WriteBlock(text, kMasks[i], SerialLine(kMasks[i]), static_cast<time_t>(time), record);
  }
  return text.str();
}

std::string CGNCStoreValveCal::BuildFilePath() {
  std::string stamp = "NOCAL";
  // The lift table's time names the file, and the table of mask 1 is asked only if the lift has
  // none. Mask 2 is not consulted, so a machine with only that table gets NOCAL.
  for (int mask : {4, 1}) {
    CValveCalibrationData record;
    LONG time = 0;
    if (GetTable(mask, &record, &time)) {
      stamp = FormatFileStamp(static_cast<time_t>(time));
      break;
    }
  }
  CRegistry* registry = GetRegistry();
  const std::string module = registry ? registry->GetValveModuleKeyName() : std::string("Unknown");
  return GetRootFolder() + "\\" + module + "_" + stamp + ".vcal";
}

int CGNCStoreValveCal::SaveToCard() {
  const std::string text = BuildFileText();
  // The safe write replaces an earlier file of that name only once the new one is whole.
  if (!host::WriteFileSafely(BuildFilePath(), text.data(), text.size())) {
    Log(eTraceError, "Failed to write valve cal file to storage card.");
    m_services.publishUIEvent(kUIEventValveFile, eNotSaved);
    return eNotSaved;
  }
  Log(eTraceInfo, "Valve calibration file written to storage card.");
  m_services.publishUIEvent(kUIEventValveFile, eSaved);
  return eSaved;
}

int CGNCStoreValveCal::LoadText(const std::string& text, const std::string& path) {
  struct CRead {
    int m_nMask;
    CValveCalibrationData m_record;
    time_t m_time;
  };
  std::vector<CRead> tables;
  const bool bAllowAny = m_services.allowAnySerial();
  std::istringstream input(text);
  std::string line;
  int result = eLoaded;
  while (result == eLoaded && std::getline(input, line)) {
    // Blocks are written with CR LF and getline removes only the LF, so the CR is dropped before
    // the header is parsed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int mask = 0;
    int version = 0;
    if (!ParseValveCalibrationSectionHeader(line, &mask, &version)) continue;
    // The rows of a skipped block are then read as ordinary lines and passed over until the next
    // header.
    if (mask != 1 && mask != 2 && mask != 4) continue;
    CRead table{mask, {}, 0};
    table.m_record.Clear();
    // Reads on from the same stream, so the loop resumes after this table. The first failure ends
    // the loop, and tables already collected are then dropped without being stored.
    result = ReadTable(input, version, SerialLine(mask), bAllowAny, path, &table.m_record, &table.m_time);
    if (result == eLoaded) tables.push_back(table);
  }
  // A file without any table restores nothing, so it does not report the valves as loaded.
  if (result == eLoaded && tables.empty()) result = eUnreadable;
  if (result != eLoaded) return result;
  CRegistry* registry = GetRegistry();
  if (!registry) return eUnreadable;
  // Tables are stored in file order, so if a mask appears twice the later block is written last.
  for (const CRead& table : tables)
    if (!registry->SetValveCalibration(table.m_nMask, table.m_record, static_cast<LONG>(table.m_time)))
      return eUnreadable;
  return eLoaded;
}

int CGNCStoreValveCal::LoadFromFile(const std::string& path) {
  std::string text;
  // Stands as the result when the file text cannot be read, so that case is published like any
  // other failure.
  int result = eUnreadable;
  if (ReadValveCalibrationFileText(path, &text)) result = LoadText(text, path);
  if (result == eLoaded)
    Log(eTraceInfo, "Valve calibration (%s) loaded from storage card.", path);
  else
    Log(eTraceInfo, "Problem while loading valve cal file (%s) from storage card.", path);
  m_services.publishUIEvent(kUIEventValveFile, static_cast<unsigned>(result));
  return result;
}

void CGNCStoreValveCal::LogTable(int mask) {
  CValveCalibrationData record;
  LONG time = 0;
  if (!GetTable(mask, &record, &time)) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "Error: Valve calibration was called on %d when no valve calibration is present!", mask);
    return;
  }
  std::ostringstream text;
  WriteValveCalibrationSection(text, mask, SerialLine(mask), static_cast<time_t>(time), record);
  // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  Log(eTraceInfo, "%s", text.str());
}

// Adds the table's pairs to the channel from the negative commands through to the positive ones.
// Without a table the channel is left as it was.
void ReadValveChannels(int mask, bool angular, GNC::CActuatorRecord& channel) {
  const bool bInverted = (GetValvesToInvertMask() & static_cast<unsigned>(mask)) != 0;
  CValveCalibrationData record;
  LONG time = 0;
  if (!GetTable(mask, &record, &time)) return;
  const int count = record.GetCount();
  auto add = [&](int i, int direction) {
    const double sign = direction == CValveCalibrationData::kLower ? -1.0 : 1.0;
    // Inversion flips the command but not the speed: on an inverted valve a raise row gives a
    // negative command with a positive speed.
    const double command = sign * GNC::CommandForDrive(record.GetCommand(i, direction)) * (bInverted ? -1.0 : 1.0);
    const double speed = sign * record.GetSpeed(i, direction);
    // A stored speed of 1000 becomes atan(0.1), about 0.0997, for an angular channel and 1.0 for
    // any other.
    GNC::AddCalibrationPair(channel, command, angular ? std::atan(speed * 0.0001) : speed * 0.001);
  };
  // Whichever direction has negative commands goes first: lower normally, raise when inverted.
  const int first = bInverted ? CValveCalibrationData::kRaise : CValveCalibrationData::kLower;
  const int second = bInverted ? CValveCalibrationData::kLower : CValveCalibrationData::kRaise;
  // The first side runs from the last row to the first and the second side forwards, so rows 0, 1,
  // 2 are added as 2, 1, 0, 0, 1, 2. If commands grow with the row number, the whole sequence
  // ascends.
  for (int i = count - 1; i >= 0; --i) add(i, first);
  for (int i = 0; i < count; ++i) add(i, second);
}
