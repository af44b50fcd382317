#pragma once
// Test support of the settings library: a fresh registry hive per test, the display unit.

#include <string>

// Points the registry at a hive in a new temporary folder; at the end closes and removes it and
// puts back the hive path in force before.
class CTemporaryHive {
 public:
  CTemporaryHive();
  ~CTemporaryHive();
  CTemporaryHive(const CTemporaryHive&) = delete;
  CTemporaryHive& operator=(const CTemporaryHive&) = delete;
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
  std::string m_previousHive;
};

// Sets the program store's display distance unit (the store key Display.Units.Distance).
void SetDistanceUnitsForTest(int kind);
