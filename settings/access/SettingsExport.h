#pragma once
// The XML export of the settings keys (Machine, Display and Operation families) for inspection
// and archiving outside the machine, and the folder where the settings backup keeps it.

#include <string>

namespace store {
class CAppSettings;
}

// The internal disk's "\Persist" folder.
std::string GetPersistFolder();

// Writes the export file at the Windows path (created or truncated), lines ending in carriage
// return and line feed. False when the file cannot be created or written.
bool ExportSettingsXml(store::CAppSettings& store, const std::string& path);

// Flushes the store keys of the application's registry object (when it has one) to the registry,
// then writes the export to the persistent folder's "Settings.xml".
void BackupKelvorRegistry();
