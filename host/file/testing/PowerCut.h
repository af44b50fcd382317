#pragma once
// Replays file changes as a power cut would leave them. A CPowerCutRecorder hears every change
// the host's file calls make below one folder (FileChangeObserver.h) and gives each disk image a
// cut at some moment could leave:
// - a file holds what it held at its last sync, and nothing before its first;
// - a folder holds the entries it had at its last sync, plus any subset of the name changes made
//   in it since, applied in the order they were made (a disk such as FAT may write unsynced
//   name changes out of order, and a name change reaches the disk only with its folder's sync);
// - a folder whose own entry did not reach its parent is gone with everything below it (a folder
//   made without a report counts as made when first seen).
// Files keep no times or permissions. The test notes with Mark() each time a call has reported
// something as committed; each image comes with the number of marks made before the latest
// moment it could come from, and the test's recovery must find all of those.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/file/FileChangeObserver.h"

namespace host::testing {

class CPowerCutRecorder final : public IFileChangeObserver {
 public:
  // Takes what is below `root` now as on the disk and starts hearing changes.
  explicit CPowerCutRecorder(std::string root) : m_strRoot(std::move(root)) {
    m_nRoot = AddNode(true);
    Adopt(m_strRoot, m_nRoot);
    Capture();
    SetFileChangeObserver(this);
  }
  ~CPowerCutRecorder() override { Stop(); }
  CPowerCutRecorder(const CPowerCutRecorder&) = delete;
  CPowerCutRecorder& operator=(const CPowerCutRecorder&) = delete;

  void Stop() {
    if (FileChangeObserver() == this) SetFileChangeObserver(nullptr);
  }

  // A call has just reported something as committed.
  void Mark() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_nMarks;
    Capture();
  }

  size_t ImageCount() const { return m_images.size(); }

  // Stops hearing changes; then for each distinct image builds it in `imageRoot` (emptied first)
  // and calls check with the marks that image must show.
  void ForEachImage(const std::string& imageRoot, const std::function<void(int marks)>& check) {
    Stop();
    for (const auto& [key, image] : m_images) {
      std::error_code ignored;
      std::filesystem::remove_all(imageRoot, ignored);
      std::filesystem::create_directories(imageRoot);
      for (const auto& [relative, content] : image.entries) {
        const std::string path = imageRoot + "/" + relative;
        if (content) {
          std::ofstream(path, std::ios::binary) << *content;
        } else {
          std::filesystem::create_directory(path);
        }
      }
      check(image.marks);
    }
  }

  // For writers that bypass the host's calls and report by name.
  void OnFileSyncedAt(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    OnFileSynced(fd);
    close(fd);
  }

  void OnFileCreated(const std::string& path) override {
    std::lock_guard<std::mutex> guard(m_lock);
    AddNamed(path, false);
  }

  void OnUnnamedFileCreated(int fd) override {
    std::lock_guard<std::mutex> guard(m_lock);
    struct stat st;
    if (fstat(fd, &st) == 0) m_ids[Key(st)] = AddNode(false);
  }

  void OnFileSynced(int fd) override {
    std::lock_guard<std::mutex> guard(m_lock);
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    const auto id = m_ids.find(Key(st));
    if (id == m_ids.end() || m_nodes[id->second].folder) return;
    m_nodes[id->second].content = ReadAll(fd);
    Capture();
  }

  void OnLinked(const std::string& path) override {
    std::lock_guard<std::mutex> guard(m_lock);
    struct stat st;
    CFolder* parent = ParentOf(path);
    if (!parent || lstat(path.c_str(), &st) != 0) return;
    const auto id = m_ids.find(Key(st));
    if (id != m_ids.end()) Set(*parent, NameOf(path), id->second);
  }

  void OnRenamed(const std::string& from, const std::string& to) override {
    std::lock_guard<std::mutex> guard(m_lock);
    CFolder* source = ParentOf(from);
    CFolder* target = ParentOf(to);
    const std::string fromName = NameOf(from), toName = NameOf(to);
    const auto moved = source ? source->live.find(fromName) : std::map<std::string, int>::iterator();
    if (!source || moved == source->live.end()) {
      // Into the recorded tree from outside it: a new file.
      AddNamed(to, false);
      return;
    }
    const int node = moved->second;
    if (source == target) {
      source->live.erase(moved);
      source->live[toName] = node;
      source->pending.push_back(SChange{SChange::kMove, fromName, toName, node});
    } else {
      Erase(*source, fromName);
      if (target) Set(*target, toName, node);
    }
    Capture();
  }

  void OnUnlinked(const std::string& path) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (CFolder* parent = ParentOf(path)) Erase(*parent, NameOf(path));
  }

  void OnFolderCreated(const std::string& path) override {
    std::lock_guard<std::mutex> guard(m_lock);
    AddNamed(path, true);
  }

  void OnFolderRemoved(const std::string& path) override { OnUnlinked(path); }

  void OnFolderSynced(const std::string& path) override {
    std::lock_guard<std::mutex> guard(m_lock);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    const auto id = m_ids.find(Key(st));
    if (id == m_ids.end()) return;
    const auto folder = m_folders.find(id->second);
    if (folder == m_folders.end()) return;
    for (const SChange& change : folder->second->pending) Apply(change, &folder->second->durable);
    folder->second->pending.clear();
    Capture();
  }

 private:
  struct SNode {
    bool folder = false;
    std::string content;  // what a file holds on the disk
  };
  struct SChange {
    enum EKind { kSet, kErase, kMove } kind;
    std::string name, to;
    int node = -1;
  };
  struct CFolder {
    std::map<std::string, int> live, durable;
    std::vector<SChange> pending;  // made since the folder's last sync, in order
  };
  // Relative path -> content; no content for a folder. Sorted, so a folder precedes what it holds.
  using Entries = std::map<std::string, std::optional<std::string>>;
  struct SImage {
    Entries entries;
    int marks = 0;
  };

  static std::pair<dev_t, ino_t> Key(const struct stat& st) { return {st.st_dev, st.st_ino}; }

  static std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

  static std::string ReadAll(int fd) {
    std::ifstream in("/proc/self/fd/" + std::to_string(fd), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void Apply(const SChange& change, std::map<std::string, int>* entries) {
    switch (change.kind) {
      case SChange::kSet: (*entries)[change.name] = change.node; break;
      case SChange::kErase: entries->erase(change.name); break;
      case SChange::kMove: {
        // Applies only where the name still holds what was moved (its making may be lost).
        const auto it = entries->find(change.name);
        if (it == entries->end() || it->second != change.node) break;
        entries->erase(it);
        (*entries)[change.to] = change.node;
        break;
      }
    }
  }

  int AddNode(bool folder) {
    m_nodes.push_back(SNode{folder, std::string()});
    const int id = static_cast<int>(m_nodes.size()) - 1;
    if (folder) m_folders[id] = std::make_unique<CFolder>();
    return id;
  }

  // Records what is below `path` as on the disk.
  void Adopt(const std::string& path, int node) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    m_ids[Key(st)] = node;
    CFolder& folder = *m_folders[node];
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      const std::string name = entry.path().filename();
      const bool isFolder = entry.is_directory() && !entry.is_symlink();
      const int child = AddNode(isFolder);
      folder.live[name] = folder.durable[name] = child;
      if (isFolder) {
        Adopt(entry.path(), child);
      } else if (lstat(entry.path().c_str(), &st) == 0) {
        m_ids[Key(st)] = child;
        std::ifstream in(entry.path(), std::ios::binary);
        m_nodes[child].content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
  }

  // The node of the folder that holds `path`. A folder below the root that was made without a
  // report counts as made now, its entry not yet synced into its parent.
  int ParentNode(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return -1;
    const std::string folder = path.substr(0, slash == 0 ? 1 : slash);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    const auto id = m_ids.find(Key(st));
    if (id != m_ids.end()) return id->second;
    if (folder.compare(0, m_strRoot.size() + 1, m_strRoot + "/") != 0) return -1;
    return AddNamed(folder, true);
  }

  CFolder* ParentOf(const std::string& path) {
    const auto folder = m_folders.find(ParentNode(path));
    return folder == m_folders.end() ? nullptr : folder->second.get();
  }

  // A new file or folder under `path` (its inode may be one that a deleted file had).
  int AddNamed(const std::string& path, bool folder) {
    struct stat st;
    CFolder* parent = ParentOf(path);
    if (!parent || lstat(path.c_str(), &st) != 0) return -1;
    const int node = AddNode(folder);
    m_ids[Key(st)] = node;
    Set(*parent, NameOf(path), node);
    return node;
  }

  void Set(CFolder& folder, const std::string& name, int node) {
    folder.live[name] = node;
    folder.pending.push_back(SChange{SChange::kSet, name, std::string(), node});
    Capture();
  }

  void Erase(CFolder& folder, const std::string& name) {
    if (folder.live.erase(name) == 0) return;
    folder.pending.push_back(SChange{SChange::kErase, name, std::string(), -1});
    Capture();
  }

  // Adds every image the disk could show now.
  void Capture() {
    std::vector<std::pair<CFolder*, size_t>> pending;
    for (auto& [node, folder] : m_folders)
      for (size_t i = 0; i < folder->pending.size(); ++i) pending.emplace_back(folder.get(), i);
    if (pending.size() > 12) {
      ADD_FAILURE() << pending.size() << " unsynced name changes are too many to replay";
      return;
    }
    for (unsigned subset = 0; subset < (1u << pending.size()); ++subset) {
      std::map<const CFolder*, std::map<std::string, int>> state;
      for (auto& [node, folder] : m_folders) state[folder.get()] = folder->durable;
      for (size_t bit = 0; bit < pending.size(); ++bit)
        if (subset & (1u << bit))
          Apply(pending[bit].first->pending[pending[bit].second], &state[pending[bit].first]);
      Entries entries;
      Walk(state, m_nRoot, std::string(), &entries);
      std::string key;
      for (const auto& [path, content] : entries)
        key += path + (content ? "\1" + std::to_string(content->size()) + "\1" + *content : "\2") + '\0';
      SImage& image = m_images[key];
      image.entries = std::move(entries);
      image.marks = std::max(image.marks, m_nMarks);
    }
  }

  void Walk(const std::map<const CFolder*, std::map<std::string, int>>& state, int node, const std::string& prefix,
            Entries* entries) const {
    for (const auto& [name, child] : state.at(m_folders.at(node).get())) {
      const std::string path = prefix.empty() ? name : prefix + "/" + name;
      if (m_nodes[child].folder) {
        (*entries)[path] = std::nullopt;
        Walk(state, child, path, entries);
      } else {
        (*entries)[path] = m_nodes[child].content;
      }
    }
  }

  const std::string m_strRoot;
  std::mutex m_lock;
  std::vector<SNode> m_nodes;
  std::map<int, std::unique_ptr<CFolder>> m_folders;
  std::map<std::pair<dev_t, ino_t>, int> m_ids;  // a file or folder on the disk now -> its node
  int m_nRoot = -1;
  int m_nMarks = 0;
  std::map<std::string, SImage> m_images;
};

}  // namespace host::testing
