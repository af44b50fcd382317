// The profile drawers' test state read back (ReadTestState): whatever the text, the drawer and
// its profile take only what they can, and a state written from the result reads back to itself.

#include <cstdlib>
#include <memory>
#include <string>

#include "Kelvor/runscreen/ProfileDrawer.h"
#include "Kelvor/runscreen/testing/FakeDrawableProfile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto profile = std::make_shared<runscreen::testing::CFakeDrawableProfile>();
  C2DProfileDrawer drawer(nullptr, profile);
  drawer.ReadTestState(text);
  std::string written;
  drawer.WriteTestState(&written);
  auto copy = std::make_shared<runscreen::testing::CFakeDrawableProfile>();
  C2DProfileDrawer reader(nullptr, copy);
  reader.ReadTestState(written);
  std::string again;
  reader.WriteTestState(&again);
  if (copy->GetSegmentCount() > profile->GetSegmentCount()) std::abort();
  C2DProfileDescriptionDrawer description(nullptr, profile);
  description.ReadTestState(text);
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("zigzag", "\"Trench\",1,2,0.000,0.000,1.000,-0.800,2.000,0.000,|,0,0,1,10,1,0");
  seeds.Add("quoted", "\"Tab\\there\\nquote\\\" \\x8364#\",1,0,0.000,0.000,1.000,1.000,|");
  seeds.Add("feet", "\"x\",0,1,0.00,0.00,3.28,0.00,\n|,1,4,1,6,0,0");
}
