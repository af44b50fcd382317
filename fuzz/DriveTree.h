#pragma once
// A folder tree on a drive, built from a fuzz input, for the targets over the USB
// synchronisation: names of any bytes, files, folders and symbolic links that lead out of the
// tree (to the folder `outside` and to the file "secret.yvq" in it).

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz {

// Each step of the input: an operation byte and a name up to its NUL (or the end).
inline void BuildDriveTree(const uint8_t* data, size_t size, const std::string& root, const std::string& outside) {
  std::vector<std::string> folders{root};
  size_t i = 0;
  while (i < size) {
    const uint8_t op = data[i++];
    std::string name;
    while (i < size && data[i] != 0 && name.size() < 64) name += static_cast<char>(data[i++]);
    ++i;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") continue;
    const std::string& parent = folders[op % folders.size()];
    const std::string path = parent + "/" + name;
    // A name made once stays as made: a file written again could write through a link.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) continue;
    std::error_code ignored;
    switch ((op >> 4) % 4) {
      case 0: std::ofstream(path) << name; break;
      case 1:
        if (std::filesystem::create_directory(path, ignored) && folders.size() < 32) folders.push_back(path);
        break;
      case 2: (void)symlink(outside.c_str(), path.c_str()); break;
      default: (void)symlink((outside + "/secret.yvq").c_str(), path.c_str()); break;
    }
  }
}

}  // namespace fuzz
