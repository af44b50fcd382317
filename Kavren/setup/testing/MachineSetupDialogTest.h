#pragma once
// Test support: a fresh paving key store, a headless screen and the paving program's own
// resources (the bundle of its resource folder, given as QUENRIX_PROGRAM_RESOURCES) as the
// current resource module.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"

namespace kavren::setup::testing {

class CSetupDialogTest : public kavren::testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
    const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bundle.empty()) << "no bundle at " << QUENRIX_PROGRAM_RESOURCES;
    std::string error;
    m_pPrevious = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
    ASSERT_TRUE(error.empty()) << error;
  }
  void TearDown() override {
    host::SetCurrentResourceModule(m_pPrevious);
    CPavingStoreTest::TearDown();
  }

  // The front window's caption.
 public:
  static std::string Caption() {
    char text[256] = {};
    ::GetWindowText(ui::testing::CModalScript::Front(), text, sizeof text);
    return text;
  }

 protected:
  ui::testing::CToolkitScreen m_screen{2};

 private:
  std::shared_ptr<host::CResourceModule> m_pPrevious;
};

}  // namespace kavren::setup::testing
