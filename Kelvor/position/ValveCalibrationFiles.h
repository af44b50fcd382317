#pragma once
// The valve calibration file of the storage card: the calibration tables of the blade valves'
// controllers written as one text file, and loaded back from such a file. Both run on the I/O
// manager thread inside the standard position calculator, which publishes UI event 94 with the
// completion code each gives.
//
// File name: root folder + "\" + module name + "_" + module serial (hex) + "_" + the left
// controller's calibration name (else the right one's) + ".vcal". Content: each existing
// controller's section, left, right, auxiliary, lines ended by CR LF.

#include <string>

#include "host/win/WinTypes.h"

class CValvePIDController;

struct CValveControllerSet {
  CValvePIDController* pLeft = nullptr;
  CValvePIDController* pRight = nullptr;
  CValvePIDController* pAux = nullptr;
};

enum EValveCalibrationFileResult {
  eValveFileWritten = 0,
  eValveFileLoaded = 1,
  eValveFileNotWritten = 2,
  eValveFileUnreadable = 3,   // cannot be opened, holds no table, or a table did not read
  eValveFileOtherModule = 4,  // a table belongs to another valve module
};

// The module name of a ValveModule value ("Unknown" for a value the table does not give).
std::string GetValveModuleFileName(int valveModule);
// "%02x" per byte.
std::string FormatSerialHex(const BYTE* bytes, size_t size);
std::string BuildValveCalibrationFileName(int valveModule, const BYTE* serial, size_t serialSize,
                                          const CValveControllerSet& controllers);

// Writes the file through the host's safe write, so a failure leaves any earlier file as it was;
// eValveFileWritten or eValveFileNotWritten, with the log line of each.
int WriteValveCalibrationFile(const CValveControllerSet& controllers);

// Loads the tables of a file below the root folder (a path outside it is refused as unreadable).
// A table goes to the controller of its valve mask, which stores it only when it loaded whole;
// after the first table that does not load, no further right or auxiliary table is applied.
int LoadValveCalibrationFile(const std::string& path, const CValveControllerSet& controllers);

// A path taken from outside input as a Windows path below the folder: either already below it or
// relative to it; false for anything that would leave the folder.
bool ConfineBelowFolder(const std::string& folder, const std::string& path, std::string* confined);

// The bytes of a file below the root folder (shared read, nobody may write meanwhile); false for
// a path outside the root folder or a file that cannot be read.
bool ReadValveCalibrationFileText(const std::string& path, std::string* text);

// The same for a file already read (the loader's core; fuzzed).
int LoadValveCalibrationText(const std::string& text, const CValveControllerSet& controllers);
