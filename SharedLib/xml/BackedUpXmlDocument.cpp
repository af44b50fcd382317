#include "SharedLib/xml/BackedUpXmlDocument.h"

#include "host/file/File.h"
#include "host/file/FileSystem.h"

namespace {

constexpr DWORD kMaxXmlFileBytes = 64u << 20;

}  // namespace

bool ReadXmlFileText(const std::string& path, std::string* text) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxXmlFileBytes;
  if (ok) {
    text->assign(size, '\0');
    DWORD read = 0;
    ok = size == 0 || (ReadFile(file, text->data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  return ok;
}

CBackedUpXmlDocument::CBackedUpXmlDocument(std::string path) : m_strPath(std::move(path)) {}

tinyxml2::XMLElement* CBackedUpXmlDocument::CreateRoot(const char* name) {
  Clear();
  InsertEndChild(NewDeclaration("xml version=\"1.0\""));
  return InsertEndChild(NewElement(name))->ToElement();
}

bool CBackedUpXmlDocument::LoadFrom(const std::string& path) {
  std::string text;
  Clear();
  if (!ReadXmlFileText(path, &text) || Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return false;
  // The parser lets text outside the root element through (with stray end tags after it), and
  // prints it back so that it no longer parses: such a file is not XML.
  for (const tinyxml2::XMLNode* node = FirstChild(); node; node = node->NextSibling())
    if (node->ToText()) return false;
  return true;
}

bool CBackedUpXmlDocument::MainFileLoads() const {
  // Read into a document of its own: this one holds what is being saved.
  CBackedUpXmlDocument probe(m_strPath);
  return probe.LoadFrom(m_strPath) && probe.RootElement();
}

tinyxml2::XMLElement* CBackedUpXmlDocument::LoadWithBackup() {
  if (LoadFrom(m_strPath) && RootElement()) return RootElement();
  if (!LoadFrom(m_strPath + ".old")) {
    Clear();
    return nullptr;
  }
  m_bLoadedFromBackup = true;
  return RootElement();
}

bool CBackedUpXmlDocument::SaveWithBackup() {
  tinyxml2::XMLPrinter printer;
  Print(&printer);
  return SaveTextWithBackup(std::string(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

bool CBackedUpXmlDocument::SaveTextWithBackup(const std::string& text) {
  const std::string temporary = m_strPath + ".tmp";
  const std::string old = m_strPath + ".old";
  HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = static_cast<DWORD>(text.size());
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), size, &written, nullptr) && written == size;
  // On the disk before any rename builds on it.
  ok = FlushFileBuffers(file) && ok;
  CloseHandle(file);
  if (!ok) {
    DeleteFile(temporary.c_str());
    return false;
  }
  const bool mainExists = GetFileAttributes(m_strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (m_bLoadedFromBackup || (mainExists && !MainFileLoads())) {
    // A main file that does not load never takes the place of the good copy.
    DeleteFile(m_strPath.c_str());
  } else if (mainExists) {
    // One replacing rename: ".old" is never missing while the main file holds the only copy.
    MoveFileEx(m_strPath.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  const bool saved =
      MoveFileEx(temporary.c_str(), m_strPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  // With no main file to keep, ".old" is older than the content this document did not load from
  // it: were the new file damaged, a load would bring that back. It goes once the new file is in
  // place, so that a copy always remains.
  if (saved && !m_bLoadedFromBackup && !mainExists) DeleteFile(old.c_str());
  return saved;
}
