#pragma once
// The control box the program runs on: its type (1, 2 or 3; anything else is "unknown"), model
// texts, identity, backlight levels and lightbar constants. The desktop form answers from the
// type and fixed values where a panel computer would ask its hardware.
//
// The type is set once during start-up, before other threads read it.

#include <string>

#include "host/win/WinTypes.h"

void SetControlBoxType(LONG type);
LONG GetControlBoxType();
bool IsControlBoxType1();
bool IsControlBox1();  // the same answer

// Type 1: "PX765" for model flag 1, "PY455" for any other; type 2 "PX795"; type 3 "PX715";
// otherwise "Unspecified". The flag matters for type 1 only.
std::string GetControlBoxModelName(LONG modelFlag);
// "Control Box Type = " and the model name.
std::string GetControlBoxTypeText(LONG modelFlag);
// 81 for type 2, 82 for type 3, 14 otherwise.
LONG GetControlBoxDeviceCode();

std::string GetOSVersionText();
std::string GetOSName();
// The string resource 20005.
std::string GetHardwareRevision();
// The computer name (at most 11 characters), "NoSerial" when there is none.
std::string GetSerialNumber();
// The program the program-selection dialog starts on leaving; none in this build.
std::string GetLauncherPath();

// The levels are only recorded: the desktop has no backlight to drive.
BYTE GetBacklightLevel();
void SetBacklightLevel(BYTE level);
BYTE GetKeypadBacklightLevel();
void SetKeypadBacklightLevel(BYTE level);
bool HasKeypadBacklight();
// The level the platform last set on the internal lightbar (its brightness keys change it with
// the backlight); 0 when it reports none.
BYTE GetInternalLightbarLevel();
// For tests: the desktop has no internal lightbar, so the program reads 0.
void SetInternalLightbarLevel(BYTE level);
bool HasInternalLightbar();
bool HasExternalLightbarOption();

// Masks of the 24 LEDs of the lightbar, segments counted from the lowest bits.
DWORD GetLightbarSegment1Mask();
DWORD GetLightbarSegment2Mask();
DWORD GetLightbarSegment3Mask();
DWORD GetLightbarCentreMask();
DWORD GetLightbarSegment5Mask();
DWORD GetLightbarSegment6Mask();
DWORD GetLightbarSegment7Mask();
DWORD GetLightbarAllMask();
// Finer masks used to draw the internal lightbar.
DWORD GetLightbarBit8Mask();
DWORD GetLightbarBits9To10Mask();
DWORD GetLightbarBits11To12Mask();
DWORD GetLightbarBits13To14Mask();
DWORD GetLightbarBit15Mask();
DWORD GetLightbarAddress();
// The addresses of the first, second and third external lightbar.
DWORD GetExternalLightbar1Address();
DWORD GetExternalLightbar2Address();
DWORD GetExternalLightbar3Address();

// The bitmap of a lightbar scale kind in the lightbar-scales dialog; 0 for an unknown kind.
LONG GetLightbarScaleBitmapId(DWORD kind, bool internalLightbar);

// The beeper steps its volume by 100 / this + 1.
LONG GetBeeperVolumeSteps();
