// The resource bundle reader (CResourceModule::FromBundle) over any bytes. The first byte is a
// flag: with bit 0 set the target writes the payload size and CRC-32 into the header before the
// read, so that mutations of the payload reach the tables behind the checksum. Strings the module
// holds must come back through LoadString whole, and cut to a short buffer without splitting a
// UTF-8 sequence.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ResourceBundles.h"
#include "host/resources/ResourceModule.h"
#include "tools/rc/Compiler.h"

namespace {

constexpr uint8_t kSeal = 0x01;

std::string Flagged(uint8_t flags, const std::vector<uint8_t>& bundle) {
  return std::string(1, static_cast<char>(flags)) + std::string(bundle.begin(), bundle.end());
}

// The strings of the low ids (where the seeds put theirs; a module cannot list its ids), through
// LoadString as a program reads them.
void CheckStrings(const host::CResourceModule& module) {
  size_t seen = 0;
  for (UINT id = 0; id < 1024 && seen < module.GetStringCount(); ++id) {
    const std::string* text = module.FindString(id);
    if (!text) continue;
    ++seen;
    const char* whole = nullptr;
    if (LoadString(module.GetHandle(), id, reinterpret_cast<char*>(&whole), 0) != static_cast<int>(text->size()) ||
        whole != text->c_str())
      std::abort();
    char small[4];
    const int n = LoadString(module.GetHandle(), id, small, sizeof small);
    if (n < 0 || n > 3 || text->compare(0, static_cast<size_t>(n), small, static_cast<size_t>(n)) != 0 ||
        small[n] != '\0')
      std::abort();
    // Cut short only where a UTF-8 sequence starts (a text that is no UTF-8 may give nothing).
    if (n > 0 && static_cast<size_t>(n) < text->size() && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80)
      std::abort();
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  rc::CCompiler builtIn;
  if (!builtIn.ParseFolder(QUENRIX_TESTDATA_DIR "/rc/builtin") || !builtIn.GetErrors().empty()) {
    std::fprintf(stderr, "fuzz: the test resources do not compile\n");
    std::exit(2);
  }
  const std::vector<uint8_t> whole = builtIn.WriteBundle();
  seeds.Add("builtin", Flagged(0, whole));
  seeds.Add("builtin-sealed", Flagged(kSeal, whole));
  seeds.Add("empty-bundle", Flagged(0, fuzz::CompileResources("")));
  seeds.Add("strings-sealed",
            Flagged(kSeal, fuzz::CompileResources("string 1 \"Hallo\"\nstring 3 \"\xC3\xA4\xC3\xB6\xC3\xBC\"\n")));
  seeds.Add("dialog-sealed",
            Flagged(kSeal, fuzz::CompileResources("dialog 7 1 2 30 40\n  caption \"C\"\n  font 9 \"Tahoma\"\n"
                                                  "  control edit 3 0 0 5 5 \"e\" style ES_NUMBER\nend\n")));
  seeds.Add("bitmap-sealed", Flagged(kSeal, fuzz::CompileResources("bitmap 394 strip.png\n")));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bundle(data + 1, data + size);
  if (data[0] & kSeal) fuzz::SealBundle(bundle.data(), bundle.size());
  std::string error;
  auto module = host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error);
  if (!module) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  CheckStrings(*module);
  return 0;
}
