/*
 * Turns a section and an entry id into typed reads and writes on the registry object, and reaches
 * the settings store by key name. A registry access runs through GetSectionKey and TypedEntry to
 * the Read or Write template; the public one-line functions only fix the type. The target is
 * looked up again on each call, so no key or entry pointer is kept between calls. Registry writes
 * to something absent are dropped, whereas store writes create the key they need.
 */
#include "Kelvor/machine/SettingsAccess.h"

#include "SharedLib/trace/Trace.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"

CKelvorRegKey* GetSectionKey(ESection section) {
  CRegistry* registry = GetRegistry();
  if (!registry) return nullptr;
  // There is no default label, so a compiler that checks enum switches can report a section added
  // to ESection without a case. Such a section would end at the null below: its reads would be
  // empty and its writes lost.
  switch (section) {
    case ESection::eMachine: return registry->GetMachineRegKey();
    case ESection::eMachineApplication: return registry->GetMachineApplicationRegKey();
    case ESection::eDimensions: return registry->GetDimensionsRegKey();
    case ESection::eControls: return registry->GetControlsRegKey();
    case ESection::eGPS: return registry->GetGPSRegKey();
    case ESection::eQYJ: return registry->GetQYJRegKey();
    case ESection::eRadio: return registry->GetRadioRegKey();
    case ESection::eLaserReceiver: return registry->GetLaserReceiverRegKey();
    case ESection::eKV755Tilt: return registry->GetKV755TiltRegKey();
    case ESection::eWQ755: return registry->GetWQ755RegKey();
    case ESection::eLightbars: return registry->GetLightbarsRegKey();
    case ESection::eGradeTolerance: return registry->GetGradeToleranceRegKey();
    case ESection::eNavigation: return registry->GetNavigationRegKey();
    case ESection::eLastDesign: return registry->GetLastDesignRegKey();
    case ESection::eLasers: return registry->GetLasersRegKey();
    case ESection::ePlanView: return registry->GetPlanViewRegKey();
    case ESection::eCommonApplication: return registry->GetCommonApplicationRegKey();
    case ESection::eKV655: return registry->GetKV655RegKey();
    case ESection::eKV635: return registry->GetKV635RegKey();
    case ESection::eKV83: return registry->GetKV83RegKey();
    case ESection::eQJ655: return registry->GetQJ655RegKey();
    case ESection::eCoverage: return registry->GetCoverageRegKey();
    case ESection::eColourScheme: return registry->GetColourSchemeRegKey();
    case ESection::eProduction: return registry->GetProductionRegKey();
  }
  return nullptr;
}

namespace {
// The typed entry, or null when the section does not declare it for this machine type (the
// callers read such entries only where they may exist). An entry of another type is a fault of
// the caller and is logged.
template <class T>
CRegEntry<T>* TypedEntry(ESection section, const CRegEntryID& id) {
  CKelvorRegKey* key = GetSectionKey(section);
  CRegEntryBase* entry = key ? key->FindEntry(id) : nullptr;
  if (!entry) return nullptr;
  // The type has to match exactly, as nothing is converted: ReadUShort on an entry held as BYTE
  // does not widen the byte but logs the error and gives the empty value.
  auto* typed = dynamic_cast<CRegEntry<T>*>(entry);
  if (!typed)
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "Registry Error: entry \"%s\" used as %s but is %s", id.m_pszName ? id.m_pszName : "",
                        CRegTraits<T>::kName, entry->GetTypeName());
  // Null after a mismatch too, so Read and Write treat a wrongly typed entry like a missing one.
  return typed;
}
template <class T>
T Read(ESection section, const CRegEntryID& id) {
  CRegEntry<T>* entry = TypedEntry<T>(section, id);
  return entry ? entry->GetValue() : CRegTraits<T>::Empty();
}
// Nothing is returned, so a caller cannot tell a dropped write from a completed one.
template <class T>
void Write(ESection section, const CRegEntryID& id, const T& value, int logMode) {
  if (CRegEntry<T>* entry = TypedEntry<T>(section, id)) entry->SetValue(value, logMode);
}
}  // namespace

// Tells an absent entry from one that holds the empty value, which the reads cannot do. It does
// not check the type, so a read of another type can still come back empty.
bool HasSettingsEntry(ESection section, const CRegEntryID& id) {
  CKelvorRegKey* key = GetSectionKey(section);
  return key && key->FindEntry(id);
}
bool ReadBool(ESection s, const CRegEntryID& id) { return Read<bool>(s, id); }
BYTE ReadByte(ESection s, const CRegEntryID& id) { return Read<BYTE>(s, id); }
WORD ReadUShort(ESection s, const CRegEntryID& id) { return Read<WORD>(s, id); }
DWORD ReadULong(ESection s, const CRegEntryID& id) { return Read<DWORD>(s, id); }
double ReadDouble(ESection s, const CRegEntryID& id) { return Read<double>(s, id); }
std::string ReadString(ESection s, const CRegEntryID& id) { return Read<std::string>(s, id); }
CDeviceSet ReadDeviceSet(ESection s, const CRegEntryID& id) { return Read<CDeviceSet>(s, id); }
C3DCoord ReadCoord(ESection s, const CRegEntryID& id) { return Read<C3DCoord>(s, id); }

void WriteBool(ESection s, const CRegEntryID& id, bool v, int m) { Write<bool>(s, id, v, m); }
void WriteByte(ESection s, const CRegEntryID& id, BYTE v, int m) { Write<BYTE>(s, id, v, m); }
void WriteUShort(ESection s, const CRegEntryID& id, WORD v, int m) { Write<WORD>(s, id, v, m); }
void WriteULong(ESection s, const CRegEntryID& id, DWORD v, int m) { Write<DWORD>(s, id, v, m); }
void WriteDouble(ESection s, const CRegEntryID& id, double v, int m) { Write<double>(s, id, v, m); }
void WriteString(ESection s, const CRegEntryID& id, const std::string& v, int m) { Write<std::string>(s, id, v, m); }
void WriteDeviceSet(ESection s, const CRegEntryID& id, const CDeviceSet& v, int m) { Write<CDeviceSet>(s, id, v, m); }

// The byte widens to int, so the result lies between 0 and 255.
int ReadStoredMachineType() { return ReadByte(ESection::eMachine, regid::Machine::MachineType); }

// A stored 0 and a missing key give the same answer here; ReadStoreDouble keeps the two apart by
// answering kNoValue.
int ReadStoreInt(const std::string& name) {
  store::CKeyID<int> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : 0;
}

std::string ReadStoreText(const std::string& name) {
  store::CKeyID<std::string> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : std::string();
}

double ReadStoreDouble(const std::string& name) {
  store::CKeyID<double> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : kNoValue;
}

void WriteStoreInt(const std::string& name, int value) {
  store::CKeyID<int> key;
  // Initialise runs only when the lookup fails, so a key that already exists keeps its own
  // attributes. A key created here accepts the whole int range.
  if (!key.Find(store::GetAppSettings(), name))
    key.Initialise(store::GetAppSettings(), name, store::MakeIntegerKeyAttributes(0, INT32_MIN, INT32_MAX));
  key.SetValue(value, nullptr);
}

void WriteStoreDouble(const std::string& name, double value) {
  store::CKeyID<double> key;
  // As with integers, an existing key is left as declared; a new one gets 0 as its first attribute
  // and kNoValue for the others.
  if (!key.Find(store::GetAppSettings(), name))
    key.Initialise(store::GetAppSettings(), name, store::MakeKeyAttributes(0, kNoValue, kNoValue, kNoValue, kNoValue));
  key.SetValue(value, nullptr);
}

// Call this after the values have been deleted: an entry read between marking and deleting could
// load the old value again. Names are compared with case, and a name that matches no entry is
// ignored.
void MarkSettingsEntriesNotLoaded(ESection section, std::initializer_list<const char*> names) {
  CKelvorRegKey* key = GetSectionKey(section);
  if (!key) return;
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  // The std::string in the inner test makes it a comparison of text, not of two pointers.
  for (CRegEntryBase* entry : entries)
    for (const char* name : names)
      if (std::string(entry->GetName()) == name) entry->MarkNotLoaded();
}

std::string GetProgramRegistryPath() {
  std::string path = GetProgramRootKeyPath();
  // Callers append subkeys with their own leading backslash, as ApplySystemType does with
  // "\Machine\GPS". The empty check comes first because back() on an empty string is undefined.
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}
