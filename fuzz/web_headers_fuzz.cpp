// What the web interface reads from a request's text: the file name of a part header, the Origin
// and Referer checked against the Host, the include directives of a page, and the JSON escaping of
// what goes back out. The input is split at NUL bytes into those texts. A file name stays within
// its 259 characters, an escaped text holds no raw control character or lone quote, and every
// include a page is let through resolves inside the document folder.

#include <cstdlib>
#include <string>
#include <vector>

#include "Kelvor/web/KelvorWebServer.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  using namespace std::string_literals;
  seeds.Add("disposition",
            "Content-Disposition: form-data; name=\"f\"; filename=\"a b.tar\"\r\n\0"
            "10.42.42.5\0http://10.42.42.5\0http://10.42.42.5/upload.html"s);
  seeds.Add("quoted", "x; name=\" filename=e\"; filename=ok\r\n\0h\0null\0"s);
  seeds.Add("page", "\0\0\0\0<!--#include virtual=\"Title.txt\" --><!--#include file=\"../x\" -->"s);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && texts.size() < 5) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  texts.resize(5);
  if (www::ExtractFileNameParameter(texts[0].data(), texts[0].size()).size() > 259) std::abort();
  www::IsSameOriginRequest(texts[1].c_str(), texts[2].empty() ? nullptr : texts[2].c_str(),
                           texts[3].empty() ? nullptr : texts[3].c_str());
  const std::string escaped = www::JsonEscape(texts[0] + texts[4]);
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (static_cast<unsigned char>(escaped[i]) < 0x20) std::abort();
    if (escaped[i] == '\\') {
      ++i;  // the escaped character
    } else if (escaped[i] == '"') {
      std::abort();
    }
  }
  const std::string root = fuzz::ScratchFolder("web_headers");
  std::vector<std::string> includes;
  if (www::ResolveSSIIncludes(texts[4], root + "/page.shtml", root, &includes))
    for (const std::string& include : includes)
      if (include.compare(0, root.size() + 1, root + "/") != 0) std::abort();
  return 0;
}
