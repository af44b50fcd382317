#include "settings/access/SettingsExport.h"

#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/FileSystem.h"
#include "settings/AppSettings.h"
#include "settings/KeyText.h"
#include "settings/access/SettingsNeighbours.h"

std::string GetPersistFolder() { return GetDiskFolder() + "\\Persist"; }

bool ExportSettingsXml(store::CAppSettings& store, const std::string& path) {
  std::string text = "<ZVKR.Settings>\n    <KelvorData>\n";
  for (const char* pattern : {"Machine.*", "Display.*", "Operation.*"}) {
    std::vector<store::CKeyIDBase> keys = store.FindKeys(pattern);
    text += store::FormatKeysAsXml(store::LATEST_REVISION, &keys, 3);
  }
  text += "    </KelvorData>\n</ZVKR.Settings>\n";

  // The file is a text file of the original platform: every line ends in CR LF.
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  // The old export stays whole until the new one is on the disk.
  const CStorageCardActivity writing(eCardActivityFiles);
  return host::WriteFileSafely(path, out.data(), out.size());
}

void BackupKelvorRegistry() {
  if (CRegistry* registry = GetRegistry()) registry->CopyAppSettingsToRegistry();
  ExportSettingsXml(store::GetAppSettings(), GetPersistFolder() + "\\Settings.xml");
}
