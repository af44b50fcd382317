#pragma once
// Test helper: a resource module holding only the given strings, to make current with
// host::SetCurrentResourceModule. Header-only, for the tests of every library.

#include <map>
#include <memory>
#include <string>

#include "SharedLib/units/Utilities.h"
#include "host/resources/BundleFormat.h"
#include "host/resources/ResourceModule.h"

namespace ui::testing {

inline std::shared_ptr<host::CResourceModule> MakeStringModule(const std::map<UINT, std::string>& strings) {
  host::bundle::CWriter payload;
  payload.U32(static_cast<uint32_t>(strings.size()));
  for (const auto& [id, text] : strings) {
    payload.U32(id);
    payload.Text(text);
  }
  payload.U32(0);  // dialogs
  payload.U32(0);  // bitmaps
  host::bundle::CWriter bundle;
  bundle.Bytes(host::bundle::kMagic, 4);
  bundle.U32(host::bundle::kVersion);
  bundle.U32(static_cast<uint32_t>(payload.Get().size()));
  bundle.U32(Crc32(payload.Get().data(), payload.Get().size()));
  bundle.Bytes(payload.Get().data(), payload.Get().size());
  std::string error;
  return host::CResourceModule::FromBundle(bundle.Get().data(), bundle.Get().size(), &error);
}

}  // namespace ui::testing
