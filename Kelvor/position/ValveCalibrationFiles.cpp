/*
 * Saves the calibration tables of up to three valve controllers in one text file below the root
 * folder and loads them back. Writing collects the tables in one buffer and names the file after
 * the valve module, its serial number and a controller. Loading confines the path, reads the whole
 * file, and then walks its lines: a section header selects a controller by valve mask, and that
 * controller reads its table from the same stream and stores it. Outcomes are returned as
 * eValveFile codes and traced.
 */
#include "Kelvor/position/ValveCalibrationFiles.h"

#include <cstdio>
#include <sstream>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "gnc/ValvePIDController.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "settings/registry/ValveCalibrationData.h"

namespace {

// The argument is cut to 255 characters; formats without a placeholder leave it unused.
void Log(LONG level, const char* format, const std::string& argument = std::string()) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), level}, format, argument.substr(0, 255).c_str());
}

CRegistryBlob ReadSerialBlob() {
  CKelvorRegKey* controls = GetSectionKey(ESection::eControls);
  if (!controls) return CRegistryBlob();
  return controls->GetBlob(regid::Controls::ValveModuleSerialNumber);
}

// The file's Windows path below the root folder, or false for one outside it.
bool ConfineToRoot(const std::string& path, std::string* confined) {
  return ConfineBelowFolder(GetRootFolder(), path, confined);
}

// Appends to `bytes` without clearing it, so a failure midway returns false with the part already
// read left in place. A successful read of zero bytes marks the end: a 5000-byte file takes reads
// of 4096, 904 and 0. An empty file counts as read.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) bytes->append(buffer, read);
  CloseHandle(file);
  return ok;
}

}  // namespace

// Accepts a path relative to the folder or one that already starts with it, in either letter case.
// The prefix is dropped only when a separator follows, so with folder "\Card" the path
// "\card/a.vcal" becomes "a.vcal", while "\Card2\a.vcal" keeps its full text. ConfinePath then
// decides on the remainder.
bool ConfineBelowFolder(const std::string& folder, const std::string& path, std::string* confined) {
  std::string relative = path;
  if (relative.size() > folder.size() && host::EqualsIgnoreCase(relative.substr(0, folder.size()), folder) &&
      (relative[folder.size()] == '\\' || relative[folder.size()] == '/'))
    relative = relative.substr(folder.size() + 1);
  return host::ConfinePath(folder, relative, confined);
}

// The file is opened only under the confined path; a path that cannot be confined fails before any
// file access.
bool ReadValveCalibrationFileText(const std::string& path, std::string* text) {
  std::string confined;
  return ConfineToRoot(path, &confined) && ReadWholeFile(confined, text);
}

// Modules 1 and 5 share a name, so their files differ only by serial number and controller name.
std::string GetValveModuleFileName(int valveModule) {
  switch (valveModule) {
    case 1:
    case 5: return "GX735";
    case 2: return "GX785";
    case 3: return "K7W3";
    case 4: return "HCU";
    case 6: return "ProgrammableValve";
    case 7: return "GX739";
    case 8: return "IGC";
    case 9: return "Varnok VD-6";
    default: return "Unknown";
  }
}

// Two lowercase digits per byte keep leading zeros, so 0x0A 0xF3 gives "0af3"; three characters
// hold both digits and the terminator. A size of 0 gives an empty text.
std::string FormatSerialHex(const BYTE* bytes, size_t size) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

// The left controller's name is preferred and the right's is the substitute; without either the
// name part stays empty. Module 2 with serial 0af3 gives "GX785_0af3_<name>.vcal". The same three
// parts give the same path, so a later write replaces the earlier file.
std::string BuildValveCalibrationFileName(int valveModule, const BYTE* serial, size_t serialSize,
                                          const CValveControllerSet& controllers) {
  std::string name;
  if (controllers.pLeft)
    name = controllers.pLeft->GetCalibrationName();
  else if (controllers.pRight)
    name = controllers.pRight->GetCalibrationName();
  return GetRootFolder() + "\\" + GetValveModuleFileName(valveModule) + "_" + FormatSerialHex(serial, serialSize) +
         "_" + name + ".vcal";
}

int WriteValveCalibrationFile(const CValveControllerSet& controllers) {
  const CRegistryBlob serial = ReadSerialBlob();
  const std::string path =
      BuildValveCalibrationFileName(ReadByte(ESection::eControls, regid::Controls::ValveModule), serial.GetData(),
                                    static_cast<size_t>(serial.GetSize()), controllers);
  std::string buffer;
  // Absent controllers are skipped; the others are handed the same buffer in turn, left, right,
  // then aux.
  for (CValvePIDController* controller : {controllers.pLeft, controllers.pRight, controllers.pAux})
    if (controller) controller->WriteTable(buffer);
  // The safe write replaces the file only once the new one is whole on the card.
  if (!host::WriteFileSafely(path, buffer.data(), buffer.size())) {
    Log(eTraceError, "Failed to write valve cal file to storage card.");
    return eValveFileNotWritten;
  }
  Log(eTraceInfo, "Valve calibration file written to storage card.");
  return eValveFileWritten;
}

int LoadValveCalibrationText(const std::string& text, const CValveControllerSet& controllers) {
  std::istringstream file(text);
  int result = eValveFileLoaded;
  bool anyTable = false;
  std::string line;
  while (std::getline(file, line)) {
    // getline splits at the line feed only, so a file with Windows line ends would leave a
    // carriage return on the header.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int mask = 0;
    int version = 0;
    if (!ParseValveCalibrationSectionHeader(line, &mask, &version)) continue;
    anyTable = true;
    // The mask in the header, not the section's place in the file, names the controller; if two
    // shared a mask, the left would be chosen first.
    CValvePIDController* target = nullptr;
    if (controllers.pLeft && controllers.pLeft->GetValveMask() == mask)
      target = controllers.pLeft;
    else if (result == eValveFileLoaded && controllers.pRight && controllers.pRight->GetValveMask() == mask)
      target = controllers.pRight;
    else if (result == eValveFileLoaded && controllers.pAux && controllers.pAux->GetValveMask() == mask)
      target = controllers.pAux;
    // The lines of a table that has no controller here run through the loop and are passed over
    // until the next header.
    if (!target) continue;
    // The table is read from the same stream, so the loop goes on wherever LoadTable stopped
    // reading.
    result = target->LoadTable(file, version);
    // Only a table that loaded whole is stored; a failed one leaves the stored calibration alone.
    if (result == eValveFileLoaded) target->SaveCalibration();
  }
  // A file without any table loads nothing: reporting it as loaded would tell the operator that
  // the valves were restored.
  if (!anyTable) return eValveFileUnreadable;
  return result;
}

int LoadValveCalibrationFile(const std::string& path, const CValveControllerSet& controllers) {
  std::string text;
  // A path outside the root folder and a failed read give the same code; a table that fails to
  // load returns the controller's own code instead.
  if (!ReadValveCalibrationFileText(path, &text)) {
    Log(eTraceInfo, "Problem while loading valve cal file (%s) from storage card.", path);
    return eValveFileUnreadable;
  }
  const int result = LoadValveCalibrationText(text, controllers);
  if (result == eValveFileLoaded)
    Log(eTraceInfo, "Valve calibration (%s) loaded from storage card.", path);
  else
    Log(eTraceInfo, "Problem while loading valve cal file (%s) from storage card.", path);
  return result;
}
