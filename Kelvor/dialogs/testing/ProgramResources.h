#pragma once
// Test support: the grade program's built-in resources (every string, dialog template and
// picture of Kelvor/resources) compiled by the resource compiler, as the current resource module
// for as long as the object lives. Header-only; the test program links quenrix_rc_core.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/resources/ResourceModule.h"
#include "tools/rc/Compiler.h"

namespace design::testing {

class CProgramResources {
 public:
  CProgramResources() {
    rc::CCompiler compiler;
    const std::filesystem::path folder = std::filesystem::path(QUENRIX_TESTDATA_DIR) / ".." / "Kelvor" / "resources";
    EXPECT_TRUE(compiler.ParseFolder(folder.string()));
    for (const std::string& error : compiler.GetErrors()) ADD_FAILURE() << error;
    const std::vector<uint8_t> bundle = compiler.WriteBundle();
    std::string error;
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
    EXPECT_TRUE(error.empty()) << error;
  }
  ~CProgramResources() { host::SetCurrentResourceModule(m_previous); }
  CProgramResources(const CProgramResources&) = delete;
  CProgramResources& operator=(const CProgramResources&) = delete;

 private:
  std::shared_ptr<host::CResourceModule> m_previous;
};

}  // namespace design::testing
