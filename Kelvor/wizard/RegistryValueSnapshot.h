#pragma once
// Every value below one registry key (of HKEY_CURRENT_USER), read at construction, so that a
// multi-part change that fails half-way can be undone: Restore writes each value back as it was
// and deletes the values that were not there. Keys made since stay, empty of new values. UI
// thread; nothing else may write below the key between the snapshot and its restore.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CRegistryValueSnapshot {
 public:
  explicit CRegistryValueSnapshot(const std::string& keyPath);
  // False when the key could not be read (the change should not start then).
  bool IsTaken() const { return m_bTaken; }
  size_t GetValueCount() const { return m_values.size(); }
  // True when every value is as it was.
  bool Restore() const;
  // Every value one a line, "key\name = value" (numbers in decimal, texts as text, other data in
  // hex), the key below the snapshot's own. The value of a name that holds a secret (a password,
  // access code, PIN or key) shows as "****": the lines go to the program log.
  std::string Describe() const;

 private:
  struct SValue {
    std::string m_strKey;  // below HKEY_CURRENT_USER
    std::string m_strName;
    DWORD m_dwType = 0;
    std::vector<BYTE> m_data;
  };
  static void Read(const std::string& key, std::vector<SValue>* values, std::vector<std::string>* keys);

  std::string m_strKeyPath;
  bool m_bTaken = false;
  std::vector<SValue> m_values;
};
