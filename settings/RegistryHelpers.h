#pragma once
// Registry work by path, without key objects: each call opens its own handle below
// HKEY_CURRENT_USER, does its work and closes it again. Paths and value names are UTF-8 texts,
// components separated by "\". Results are true on success; failures of the key-level
// operations are logged at the error level of the default trace category.
//
// Fixed-size readers preset nothing and check neither type nor length: a shorter value fills
// only the start of the buffer, a longer one fails.

#include <string>
#include <vector>

#include "host/registry/Registry.h"
#include "settings/RegistryBlob.h"

// The program's registry key name ("Kelvor" unless the command line names another) and the
// root of its settings: "Software\Quenrix\" + name + "\".
void SetProgramRegistryKeyName(const std::string& name);
std::string GetProgramRegistryKeyName();
std::string GetProgramRootKeyPath();

bool RegistryKeyExists(const std::string& path);

bool ReadRegistryBinary1(const std::string& path, const std::string& name, BYTE* value);
bool ReadRegistryBinary2(const std::string& path, const std::string& name, void* value);
bool ReadRegistryBinary4(const std::string& path, const std::string& name, void* value);
bool ReadRegistryBinary8(const std::string& path, const std::string& name, void* value);
bool ReadRegistryBinary24(const std::string& path, const std::string& name, void* value);
bool WriteRegistryBinary1(const std::string& path, const std::string& name, BYTE value);
bool WriteRegistryBinary2(const std::string& path, const std::string& name, const void* value);
bool WriteRegistryBinary4(const std::string& path, const std::string& name, const void* value);
bool WriteRegistryBinary8(const std::string& path, const std::string& name, const void* value);
bool WriteRegistryBinary24(const std::string& path, const std::string& name, const void* value);

// True only when a value of non-zero size was read into the blob.
bool ReadRegistryBlob(const std::string& path, const std::string& name, CRegistryBlob* blob);
bool WriteRegistryBlob(const std::string& path, const std::string& name, const CRegistryBlob& blob);
bool ReadRegistryTimestampedBlob(const std::string& path, const std::string& name, CRegistryTimestampedBlob* blob);
bool WriteRegistryTimestampedBlob(const std::string& path, const std::string& name,
                                  const CRegistryTimestampedBlob& blob);

// Texts of any length, up to their first zero character.
bool ReadRegistryString(const std::string& path, const std::string& name, std::string* text);
bool WriteRegistryString(const std::string& path, const std::string& name, const std::string& text);

// 0 when the key or the value is missing.
void GetRegistryValueType(const std::string& path, const std::string& name, DWORD* type);
bool RegistryValueExists(const std::string& path, const std::string& name);
bool CopyRegistryValue(const std::string& path, const std::string& oldName, const std::string& newName);
bool CopyRegistryBinary1(const std::string& source, const std::string& target, const std::string& name);
bool CopyRegistryBinary4(const std::string& source, const std::string& target, const std::string& name);
bool CopyRegistryBinary8(const std::string& source, const std::string& target, const std::string& name);
bool DeleteRegistryValue(const std::string& path, const std::string& name);

// Every value (not the sub-keys); false when any value could not be copied.
bool CopyAllValues(const std::string& source, const std::string& target);
// Values and, recursively, sub-keys; false when any part could not be copied.
bool CopyRegistryTree(const std::string& source, const std::string& target);
void ListRegistrySubkeys(HKEY key, std::vector<std::string>* names);
void ListRegistryValueNames(HKEY key, std::vector<std::string>* names);
// Deletes every sub-key except the one named keep (compared ignoring case, as the registry
// compares names). A null keep deletes all.
bool DeleteAllSubkeys(const std::string* path, const std::string* keep);
bool DeleteAllSubkeys(const std::string& path, const char* keep = nullptr);
bool DeleteRegistryKey(const std::string& parent, const std::string& name);
// The source is deleted only after its whole tree was copied.
bool MoveRegistryKey(const std::string& source, const std::string& target, bool replace);

// "Version" of "Common" below the program's root key; 0 when it cannot be read.
DWORD GetStoredSettingsVersion();
std::string GetSelectedLanguage();
bool SetSelectedLanguage(const std::string& language);
