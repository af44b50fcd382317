#pragma once
// Test helper: a resource module holding only the given strings (and, with MakeResourceModule,
// dialog templates, PNG bitmaps and PNG icons read from files), to make current with
// host::SetCurrentResourceModule. Header-only, for the tests of every library.

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/units/Utilities.h"
#include "host/resources/BundleFormat.h"
#include "host/resources/ResourceModule.h"

namespace ui::testing {

// The bundle's bytes; empty when a bitmap or icon file cannot be read.
inline std::vector<uint8_t> MakeResourceBundle(const std::map<UINT, std::string>& strings,
                                               const std::vector<host::CDialogTemplate>& dialogs = {},
                                               const std::map<UINT, std::string>& bitmapFiles = {},
                                               const std::map<UINT, std::string>& iconFiles = {}) {
  host::bundle::CWriter payload;
  payload.U32(static_cast<uint32_t>(strings.size()));
  for (const auto& [id, text] : strings) {
    payload.U32(id);
    payload.Text(text);
  }
  payload.U32(static_cast<uint32_t>(dialogs.size()));
  for (const host::CDialogTemplate& d : dialogs) {
    payload.U32(static_cast<uint32_t>(d.m_nId));
    payload.U32(d.m_dwStyle);
    payload.U32(d.m_dwExStyle);
    for (int v : {d.m_x, d.m_y, d.m_cx, d.m_cy, d.m_nPointSize}) payload.I32(v);
    payload.Text(d.m_strFontName);
    payload.Text(d.m_strCaption);
    payload.U32(static_cast<uint32_t>(d.m_controls.size()));
    for (const host::CDialogControl& c : d.m_controls) {
      payload.Text(c.m_strClass);
      payload.Text(c.m_strText);
      payload.I32(c.m_nId);
      payload.U32(c.m_dwStyle);
      payload.U32(c.m_dwExStyle);
      for (int v : {c.m_x, c.m_y, c.m_cx, c.m_cy}) payload.I32(v);
    }
  }
  for (const auto* files : {&bitmapFiles, &iconFiles}) {
    payload.U32(static_cast<uint32_t>(files->size()));
    for (const auto& [id, path] : *files) {
      std::ifstream file(path, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (bytes.empty()) return {};
      payload.U32(id);
      payload.U32(static_cast<uint32_t>(bytes.size()));
      payload.Bytes(bytes.data(), bytes.size());
    }
  }
  host::bundle::CWriter bundle;
  bundle.Bytes(host::bundle::kMagic, 4);
  bundle.U32(host::bundle::kVersion);
  bundle.U32(static_cast<uint32_t>(payload.Get().size()));
  bundle.U32(Crc32(payload.Get().data(), payload.Get().size()));
  bundle.Bytes(payload.Get().data(), payload.Get().size());
  return std::move(bundle.Get());
}

// Null when a bitmap or icon file cannot be read or the bundle does not parse.
inline std::shared_ptr<host::CResourceModule> MakeResourceModule(const std::map<UINT, std::string>& strings,
                                                                 const std::vector<host::CDialogTemplate>& dialogs = {},
                                                                 const std::map<UINT, std::string>& bitmapFiles = {},
                                                                 const std::map<UINT, std::string>& iconFiles = {}) {
  const std::vector<uint8_t> bundle = MakeResourceBundle(strings, dialogs, bitmapFiles, iconFiles);
  if (bundle.empty()) return nullptr;
  std::string error;
  return host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error);
}

// A control of a dialog template, visible, in dialog units.
inline host::CDialogControl MakeControl(const char* className, int id, int x, int y, int cx, int cy, const char* text,
                                        DWORD style) {
  host::CDialogControl c;
  c.m_strClass = className;
  c.m_strText = text;
  c.m_nId = id;
  c.m_dwStyle = WS_CHILD | WS_VISIBLE | style;
  c.m_x = x;
  c.m_y = y;
  c.m_cx = cx;
  c.m_cy = cy;
  return c;
}

// A dialog page's template: a captioned pop-up of the size in dialog units, with its controls.
inline host::CDialogTemplate MakePageTemplate(UINT id, int cx, int cy, const char* caption,
                                              std::vector<host::CDialogControl> controls) {
  host::CDialogTemplate t;
  t.m_nId = id;
  t.m_dwStyle = WS_POPUP | WS_CAPTION;
  t.m_cx = cx;
  t.m_cy = cy;
  t.m_strCaption = caption;
  t.m_controls = std::move(controls);
  return t;
}

inline std::shared_ptr<host::CResourceModule> MakeStringModule(const std::map<UINT, std::string>& strings) {
  return MakeResourceModule(strings);
}

}  // namespace ui::testing
