#pragma once
// The settings store's values put back after a test. The store (store::GetAppSettings()) lives as
// long as the process, so a value a test leaves is what the next test finds, and a program that
// the next test starts declares its keys over it.

#include <string>
#include <vector>

#include "settings/KeyID.h"

// The values of the store's keys: taken when made, put back when it goes. A key declared since
// then goes back to its default, as a fresh process would declare it.
class CStoreValuesForTest {
 public:
  CStoreValuesForTest();
  ~CStoreValuesForTest();
  CStoreValuesForTest(const CStoreValuesForTest&) = delete;
  CStoreValuesForTest& operator=(const CStoreValuesForTest&) = delete;

 private:
  std::vector<std::string> m_values;  // by entry index: each key's value as StoreValueText gives it
};

// A key's value as text, or "the default" when it holds its default.
std::string StoreValueText(const store::CKeyIDBase& key);
