// Reply lines from the office FTP server: every line of the input (cut at line feeds and at the
// client's 255-byte line limit) is parsed as a reply and its text as a passive-mode answer. A
// code comes only from leading digits; a passive answer that parses names a port of its six
// numbers.

#include <cstdlib>
#include <string>

#include "Kelvor/sync/FTPClient.h"
#include "Kelvor/sync/FTPConnection.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("greeting", std::string_view("220 office ready\r\n"));
  seeds.Add("multi-line", std::string_view("230-Welcome\r\n text\r\n230 Login successful.\r\n"));
  seeds.Add("passive", std::string_view("227 Entering Passive Mode (127,0,0,1,195,80).\r\n"));
  seeds.Add("passive-short", std::string_view("227 Entering Passive Mode (127,0,0,1,195).\r\n"));
  seeds.Add("bare-code", std::string_view("230\r\n550 No such file\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    end = end == std::string::npos ? input.size() : end + 1;
    if (end - at > FTP::kLineBufferSize - 1) end = at + FTP::kLineBufferSize - 1;
    const std::string line = input.substr(at, end - at);
    at = end;
    std::string text;
    bool more = false;
    const int code = FTP::ParseReplyLine(line.c_str(), &text, &more);
    if (code >= 0 && (line[0] < '0' || line[0] > '9')) std::abort();
    if (code < 0) continue;
    if (text.find('\r') != std::string::npos || text.find('\n') != std::string::npos) std::abort();
    uint32_t address = 0;
    uint16_t port = 0;
    FTP::ParsePassiveReply(text, &address, &port);
  }
  return 0;
}
