#pragma once
// Small queries and actions that dialogs, views and device code all over the grade program use:
// the GNSS accuracy limit in force, the developer and CAN-debug access checks, a distance rounded
// as the display shows it, slope unit symbols, the electric mast test and the notices that follow
// the choice of a design. They keep no state and read the settings at every call; the forms that
// take a section key or a units code are the same rules for a caller that already has them.

#include <string>

#include "SharedLib/format/SlopeFormatter.h"
#include "host/win/WinTypes.h"
#include "settings/schema/DisplayUnits.h"

class CKelvorRegKey;

// ---- Access codes ----
// The codes that, stored in Common\Application EnableDeveloperMenu and EnableCANDebugMessages,
// open the developer menu and switch the CAN debug messages on. Process-wide; the program reads
// them at start-up from the settings Common\Application DeveloperAccessCode and
// CANDebugAccessCode (whose defaults are these), and never logs them. A code of 0 (the Enable
// entries' default) opens nothing.
constexpr DWORD kDefaultDeveloperAccessCode = 2718081;
constexpr DWORD kDefaultCANDebugAccessCode = 8140267;
DWORD GetDeveloperAccessCode();
void SetDeveloperAccessCode(DWORD code);
DWORD GetCANDebugAccessCode();
void SetCANDebugAccessCode(DWORD code);
// Takes both codes, and the key preset files are scrambled with (PartialSettingsReader.h), from
// the Common\Application settings.
void ReadSecretSettings(const CKelvorRegKey& commonApplication);

// The application registers ReadDeveloperMenuEnabled as the settings' developer-menu test
// (IsDeveloperMenuEnabled of the settings layer then answers with it).
bool ReadDeveloperMenuEnabled();
// The avoidance zones' warning and buffer distances from the machine's avoidance-zone settings
// (the zones' defaults while there is no registry); the application registers it as their source.
struct CAvoidanceDistances ReadAvoidanceDistances();
bool IsDeveloperMenuEnabled(const CKelvorRegKey& commonApplication);
bool IsCANDebugMessagesEnabled();
bool IsCANDebugMessagesEnabled(const CKelvorRegKey& commonApplication);

// ---- GNSS ----
// The limit of Machine\GPS for the current accuracy mode (0 fine, 1 medium, 2 coarse); 0.0 for
// any other mode or without settings.
double GetCurrentGPSAccuracyLimit();
double GetCurrentGPSAccuracyLimit(const CKelvorRegKey& gps);

// ---- Units ----
// RoundToDisplayPrecision: settings/schema/DisplayUnits.h.
// GetSlopeUnitSymbolId, GetSlopeUnitSymbol: SharedLib/format/SlopeFormatter.h.
// The symbols of the current grade and cross-fall units; the units code through `code` when
// given.
std::string GetGradeUnitSymbol(int* code = nullptr);
std::string GetCrossfallUnitSymbol(int* code = nullptr);

// ---- Masts ----
// A side counts when it is used, its mast mode is not 4 and its mast is an electric mast of the
// UW755 model (as the machine object says, or as given).
bool IsUW755MastActive(bool leftUsed, bool rightUsed, int leftMode, int rightMode);
bool IsUW755MastActive(bool leftUsed, bool rightUsed, int leftMode, int rightMode, bool leftIsUW755,
                       bool rightIsUW755);

// ---- Design selection ----
// After a design was chosen: configuration changes 7, 18 and 2, the device configuration change 1
// with Coverage CoverageTargetKZQ as its parameter, then configuration change 3, all with
// parameter 0 unless said, each published asynchronously in that order.
void PublishDesignSelectionChanges();
void PublishDesignSelectionChanges(const CKelvorRegKey* coverage);
