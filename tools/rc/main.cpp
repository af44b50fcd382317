// quenrix_rc <folder> --bundle <out.qrb> [--cpp <out.cpp>]
// Compiles the resource sources of a folder; prints file:line errors and exits 1 on any.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/rc/Compiler.h"

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, bundlePath, cppPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bundle") == 0 && i + 1 < argc) bundlePath = argv[++i];
    else if (std::strcmp(argv[i], "--cpp") == 0 && i + 1 < argc) cppPath = argv[++i];
    else if (argv[i][0] != '-' && folder.empty()) folder = argv[i];
    else {
      std::fprintf(stderr, "usage: quenrix_rc <folder> [--bundle <out.qrb>] [--cpp <out.cpp>]\n");
      return 2;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: quenrix_rc <folder> [--bundle <out.qrb>] [--cpp <out.cpp>]\n");
    return 2;
  }
  rc::CCompiler compiler;
  compiler.ParseFolder(folder);
  for (const std::string& e : compiler.GetErrors()) std::fprintf(stderr, "%s\n", e.c_str());
  if (!compiler.GetErrors().empty()) return 1;
  std::vector<uint8_t> bundle = compiler.WriteBundle();
  if (!bundlePath.empty() && !WriteFile(bundlePath, bundle.data(), bundle.size())) {
    std::fprintf(stderr, "%s: error: cannot write the bundle\n", bundlePath.c_str());
    return 1;
  }
  if (!cppPath.empty()) {
    std::string source = rc::WriteEmbeddingSource(bundle);
    if (!WriteFile(cppPath, source.data(), source.size())) {
      std::fprintf(stderr, "%s: error: cannot write the source\n", cppPath.c_str());
      return 1;
    }
  }
  return 0;
}
