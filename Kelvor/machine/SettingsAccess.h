#pragma once
// How the machine configuration code reaches the settings: the registry object's section keys,
// the entry ids of the schema, and typed reads and writes that answer the type's empty value
// (and ignore writes) while a section, or the entry for this machine type, has not been built.
// Store values are read and written by name.

#include <initializer_list>
#include <string>

#include "SharedLib/app/RegistryAccessor.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"
#include "settings/schema/SensorSections.h"
#include "settings/RegKey.h"

enum class ESection {
  eMachine,
  eMachineApplication,
  eDimensions,
  eControls,
  eGPS,
  eQYJ,
  eRadio,
  eLaserReceiver,
  eKV755Tilt,
  eWQ755,
  eLightbars,
  eGradeTolerance,
  eNavigation,
  eLastDesign,
  eLasers,
  ePlanView,
  eCommonApplication,
  eKV655,
  eKV635,
  eKV83,
  eQJ655,
  eCoverage,
  eColourScheme,
  eProduction,
};

// The section's key object; null while there is no registry object or the section has not been built.
CKelvorRegKey* GetSectionKey(ESection section);

bool HasSettingsEntry(ESection section, const CRegEntryID& id);
bool ReadBool(ESection section, const CRegEntryID& id);
BYTE ReadByte(ESection section, const CRegEntryID& id);
WORD ReadUShort(ESection section, const CRegEntryID& id);
DWORD ReadULong(ESection section, const CRegEntryID& id);
double ReadDouble(ESection section, const CRegEntryID& id);
std::string ReadString(ESection section, const CRegEntryID& id);
CDeviceSet ReadDeviceSet(ESection section, const CRegEntryID& id);
C3DCoord ReadCoord(ESection section, const CRegEntryID& id);

// Writes log every set (log mode 0) unless told otherwise.
void WriteBool(ESection section, const CRegEntryID& id, bool value, int logMode = eLogAlways);
void WriteByte(ESection section, const CRegEntryID& id, BYTE value, int logMode = eLogAlways);
void WriteUShort(ESection section, const CRegEntryID& id, WORD value, int logMode = eLogAlways);
void WriteULong(ESection section, const CRegEntryID& id, DWORD value, int logMode = eLogAlways);
void WriteDouble(ESection section, const CRegEntryID& id, double value, int logMode = eLogAlways);
void WriteString(ESection section, const CRegEntryID& id, const std::string& value, int logMode = eLogAlways);
void WriteDeviceSet(ESection section, const CRegEntryID& id, const CDeviceSet& value, int logMode = eLogAlways);

// The machine type (a byte of the Machine key).
int ReadStoredMachineType();

// Settings-store values as of the latest revision; 0 or empty when the key does not exist.
int ReadStoreInt(const std::string& name);
std::string ReadStoreText(const std::string& name);
// A double store value; 1e308 (no value) when the key does not exist.
double ReadStoreDouble(const std::string& name);
// Writes an integer or double store value (creating the key with a plain default when the
// schema has not declared it), each committed at once.
void WriteStoreInt(const std::string& name, int value);
void WriteStoreDouble(const std::string& name, double value);

// After the named values were deleted from the registry behind the key objects, the entries read
// them afresh (so none keeps serving its old cached value).
void MarkSettingsEntriesNotLoaded(ESection section, std::initializer_list<const char*> names);

// The registry path of the program's key below the current user, without a trailing backslash.
std::string GetProgramRegistryPath();
