#pragma once
// Test support: a fresh paving key store, a headless screen and the paving program's own
// resources, compiled from its resource folder for the test, as the current resource module.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "tools/rc/Compiler.h"

namespace kavren::setup::testing {

class CSetupDialogTest : public kavren::testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    rc::CCompiler compiler;
    compiler.ParseFolder(KAVREN_RESOURCES_DIR);
    ASSERT_TRUE(compiler.GetErrors().empty()) << compiler.GetErrors().front();
    const std::vector<uint8_t> bundle = compiler.WriteBundle();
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
