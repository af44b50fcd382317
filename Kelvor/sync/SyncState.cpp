// The state file FTPSync.xml: the before-state of every folder and file between runs.

#include <tinyxml2.h>

#include "Kelvor/sync/FTPTrace.h"
#include "Kelvor/sync/SyncTree.h"
#include "SharedLib/xml/BackedUpXmlDocument.h"

namespace FTP {

namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// True only for exactly "true".
bool ReadBool(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value && std::string(value) == "true";
}

}  // namespace

bool SyncFolder::Serialise(tinyxml2::XMLElement* element) const {
  const bool local = m_bSynchronised ? (m_bLocked ? m_bLockedNow : m_bLocalNow) : m_bLocalBefore;
  const bool remote = m_bSynchronised ? m_bRemoteNow : m_bRemoteBefore;
  if (!local && !remote) return false;
  element->SetAttribute("local_exists", Bool(local));
  element->SetAttribute("remote_exists", Bool(remote));
  tinyxml2::XMLDocument* document = element->GetDocument();
  for (const auto& [name, child] : m_Folders) {
    tinyxml2::XMLElement* childElement = document->NewElement("folder");
    childElement->SetAttribute("name", child->m_strName.c_str());
    if (child->Serialise(childElement))
      element->InsertEndChild(childElement);
    else
      document->DeleteNode(childElement);
  }
  for (const auto& [name, file] : m_Files) {
    tinyxml2::XMLElement* fileElement = document->NewElement("file");
    fileElement->SetAttribute("name", file->m_strName.c_str());
    bool keep = false;
    file->Serialise(fileElement, &keep);
    if (keep)
      element->InsertEndChild(fileElement);
    else
      document->DeleteNode(fileElement);
  }
  return true;
}

void SyncFile::Serialise(tinyxml2::XMLElement* element, bool* keep) const {
  const bool partialUpload = !m_bDone && m_nAction == eFileUpload;
  const bool partialDownload = !m_bDone && m_nAction == eFileDownload;
  // A deletion that did not finish keeps the before-state, so that the next run decides it
  // again instead of taking the file left on the other side for a new one.
  const bool repeat = !m_bDone && (m_nAction == eFileDeleteLocal || m_nAction == eFileDeleteRemote);
  // So does the machine's side of a download that did not finish: its file is still the one
  // from before (set aside under the lock name, or absent), not a new version of the machine's.
  const bool repeatLocal = repeat || partialDownload;
  const bool local = repeatLocal ? m_bLocalBefore : m_bLocalNow;
  const bool remote = repeat ? m_bRemoteBefore : m_bRemoteNow;
  element->SetAttribute("local_exists", Bool(local));
  element->SetAttribute("remote_exists", Bool(remote));
  element->SetAttribute("local_modify_time", (repeatLocal ? m_LocalTimeBefore : m_LocalTime).ToText().c_str());
  element->SetAttribute("remote_modify_time", (repeat ? m_RemoteTimeBefore : m_RemoteTime).ToText().c_str());
  element->SetAttribute("partial_upload", Bool(partialUpload));
  element->SetAttribute("partial_download", Bool(partialDownload));
  // The remote version an unfinished download's copy belongs to, so that the next run resumes
  // it only while the office file is unchanged.
  if (partialDownload) element->SetAttribute("partial_remote_size", static_cast<unsigned>(m_nRemoteSize));
  // Its bytes are in the part copy (earlier builds wrote them under the lock name).
  if (partialDownload) element->SetAttribute("partial_in_part_copy", "true");
  *keep = local || remote;
}

void SyncFolder::Deserialise(const tinyxml2::XMLElement* element) {
  m_bLocalBefore = ReadBool(element, "local_exists");
  m_bRemoteBefore = ReadBool(element, "remote_exists");
  WQX_TRACE(eTraceDebug, "Deserialise: Local %d, Remote %d", m_bLocalBefore ? 1 : 0, m_bRemoteBefore ? 1 : 0);
  for (const tinyxml2::XMLElement* child = element->FirstChildElement("folder"); child;
       child = child->NextSiblingElement("folder")) {
    const char* name = child->Attribute("name");
    if (!name) continue;
    WQX_TRACE(eTraceDebug, "Deserialise - Found Dir: Name %s", name);
    // The file could have been edited: its names must not leave the local root either.
    if (!IsSafeEntryName(name)) continue;
    auto it = m_Folders.find(name);
    SyncFolder* folder = it != m_Folders.end() ? it->second.get() : AddFolder(name).get();
    folder->Deserialise(child);
  }
  for (const tinyxml2::XMLElement* child = element->FirstChildElement("file"); child;
       child = child->NextSiblingElement("file")) {
    const char* name = child->Attribute("name");
    if (!name) continue;
    WQX_TRACE(eTraceDebug, "Deserialise - Found File: Name %s", name);
    if (!IsSafeEntryName(name)) continue;
    SyncFile* file = FindFile(name);
    if (!file) file = AddFile(name).get();
    file->Deserialise(child);
  }
}

void SyncFile::Deserialise(const tinyxml2::XMLElement* element) {
  m_bLocalBefore = ReadBool(element, "local_exists");
  m_bRemoteBefore = ReadBool(element, "remote_exists");
  m_bPartialUpload = ReadBool(element, "partial_upload");
  m_bPartialDownload = ReadBool(element, "partial_download");
  m_bDownloadPartBefore = m_bPartialDownload;
  m_bDownloadUnderLockBefore = m_bPartialDownload && !ReadBool(element, "partial_in_part_copy");
  m_nPartialRemoteSize = element->UnsignedAttribute("partial_remote_size", 0);
  if (const char* text = element->Attribute("local_modify_time")) {
    m_LocalTimeBefore = CSyncTime::FromText(text);
    if (!m_LocalTimeBefore.IsValid()) m_bLocalBefore = false;
  }
  if (const char* text = element->Attribute("remote_modify_time")) {
    m_RemoteTimeBefore = CSyncTime::FromText(text);
    if (!m_RemoteTimeBefore.IsValid()) m_bRemoteBefore = false;
  }
}

std::string StateFilePath() { return GetLocalRoot() + "FTPSync.xml"; }

namespace {

bool EqualIgnoringCase(const char* a, const std::string& b) {
  if (!a) return false;
  CaseInsensitiveLess less;
  return !less(a, b) && !less(b, a);
}

}  // namespace

bool LoadState(SyncFolder& root, const std::string& remoteBasePath) {
  CBackedUpXmlDocument document(StateFilePath());
  const tinyxml2::XMLElement* element = document.LoadWithBackup();
  if (!element || std::string(element->Name()) != "folder" ||
      !EqualIgnoringCase(element->Attribute("path"), remoteBasePath))
    return false;
  root.Deserialise(element);
  return true;
}

bool SaveState(const SyncFolder& root, const std::string& remoteBasePath) {
  CBackedUpXmlDocument document(StateFilePath());
  tinyxml2::XMLElement* element = document.CreateRoot("folder");
  element->SetAttribute("path", remoteBasePath.c_str());
  if (!root.Serialise(element)) return true;
  return document.SaveWithBackup();
}

}  // namespace FTP
