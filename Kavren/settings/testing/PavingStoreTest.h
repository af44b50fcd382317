#pragma once
// A fresh key store for each test with the paving program's keys declared in it, and the
// program-wide handles and callbacks released again when the test ends.

#include <gtest/gtest.h>

#include <memory>

#include "Kavren/settings/PavingKeys.h"

namespace kavren::testing {

class CPavingStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pStore = std::make_unique<store::CAppSettings>();
    if (DeclareOnSetUp()) DeclareKeys(*m_pStore);
  }
  void TearDown() override {
    SetBenchSettingsChangedHandler(nullptr);
    ReleasePavingKeys(*m_pStore);
  }
  virtual bool DeclareOnSetUp() const { return true; }

  store::CAppSettings& Store() { return *m_pStore; }
  CPavingKeys& Keys() { return GetPavingKeys(); }

 private:
  std::unique_ptr<store::CAppSettings> m_pStore;
};

}  // namespace kavren::testing
