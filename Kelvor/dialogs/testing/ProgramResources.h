#pragma once
// Test support: the grade program's built-in resources (every string, dialog template and
// picture of Kelvor/resources), read from the bundle the program's build compiles, as the current
// resource module for as long as the object lives. Header-only; the test program is given the
// bundle's path as QUENRIX_PROGRAM_RESOURCES.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/resources/ResourceModule.h"

namespace design::testing {

class CProgramResources {
 public:
  CProgramResources() {
    std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
    const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bundle.empty()) << "no bundle at " << QUENRIX_PROGRAM_RESOURCES;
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
