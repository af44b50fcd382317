#pragma once
// A registry for one test: a fresh hive, the registry object built for a machine type and
// registered with the application, and the program log captured. The machine object is dropped
// at the end.

#include <string>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/testing/SettingsTestSupport.h"

class CMachineTestRegistry {
 public:
  explicit CMachineTestRegistry(int machineType);
  ~CMachineTestRegistry();
  CMachineTestRegistry(const CMachineTestRegistry&) = delete;
  CMachineTestRegistry& operator=(const CMachineTestRegistry&) = delete;

  // Rebuilds the sections for another machine type.
  void SetMachineType(int machineType);

  void Set(ESection section, const CRegEntryID& id, bool value) { WriteBool(section, id, value, eLogNever); }
  void SetByte(ESection section, const CRegEntryID& id, int value) {
    WriteByte(section, id, static_cast<BYTE>(value), eLogNever);
  }
  CRegistry& Registry() { return m_registry; }
  CTraceCapture& Log() { return m_log; }
  const std::string& Folder() const { return m_hive.Folder(); }

 private:
  CTraceCapture m_log;
  CTemporaryHive m_hive;
  CRegistry m_registry;
};

// Names the current excavator bucket (the store key Machine.Dimensions.Hex.ExcavatorBucketName,
// made on first use); an empty name selects none.
void SelectExcavatorBucket(const std::string& name);
