// The office link's receiving side and its file requests, driven by a script: each step's first
// byte picks a start request, a portion, a portion done request or a directory, rename or delete
// request, and the bytes after it give its fields. The received ranges must stay sorted and apart,
// and nothing may be written outside the data root.

#include <filesystem>

#include "Kelvor/office/FileRequests.h"
#include "Kelvor/office/FileXferRx.h"
#include "fuzz/FuzzSupport.h"
#include "host/file/SystemRoot.h"

namespace {

struct CScript {
  const uint8_t* m_p;
  size_t m_left;
  uint8_t Byte() {
    if (m_left == 0) return 0;
    --m_left;
    return *m_p++;
  }
  uint16_t Short() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }
  std::string Text() {
    std::string text;
    for (uint8_t c = Byte(); c != 0 && m_left > 0 && text.size() < 40; c = Byte()) text.push_back(static_cast<char>(c));
    return text;
  }
};

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // Start "a.txt", a 3-byte portion at 0 with name and CRC, a done request for 3 bytes.
  seeds.Add("whole", std::vector<uint8_t>{0, 'a', '.', 't', 'x', 't', 0, 0, 3, 1, 0, 0, 3, 0x0F, 2, 0, 3, 2});
  seeds.Add("folders", std::vector<uint8_t>{3, 0, 'n', 0, 0, 3, 2, '.', '.', 0, 0, 3, 1, 'n', 0, 'm', 0});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = fuzz::ScratchFolder("office-receive");
  namespace fs = std::filesystem;
  fs::create_directories(root + "/Data/Site A");
  SFileXferRxLink link;
  link.m_root = [] { return std::string("\\scratch\\office-receive\\Data"); };
  link.m_designFolder = [] { return std::string("Site A"); };
  link.m_freeBytes = [] { return uint64_t{1} << 30; };
  FileXferRx rx(link);
  SFileRequestContext context;
  context.m_root = link.m_root();
  context.m_designFolder = "Site A";
  CZOLKFileRequests requests(context);
  CScript s{data, size};
  while (s.m_left > 0) {
    switch (s.Byte() % 5) {
      case 0: {
        CZOLKRelFileStartRequest start;
        start.m_name = s.Text();
        start.m_transferCode = s.Byte();
        start.m_bytesToSend = start.m_uncompressedSize = s.Short();
        start.Build(1, 2);
        rx.ProcessFileStartRequest(CZOLKRelFileStartRequest(start.Record()));
        break;
      }
      case 1: {
        CZOLKFileInfo portion;
        portion.m_transferCode = s.Byte();
        portion.m_offset = s.Short();
        portion.m_data.assign(s.Byte() % 64, 'x');
        portion.m_flags = static_cast<uint8_t>(s.Byte() | CZOLKFileInfo::kHasOffset);
        portion.m_name = "p.txt";
        portion.m_fileSize = s.Short();
        portion.Build(1, 2);
        rx.ProcessFilePortion(CZOLKFileInfo(portion.Record()));
        break;
      }
      case 2: {
        const uint16_t sent = s.Short();
        const CZOLKRelFileSentRequest done(1, 2, s.Byte(), sent, s.Byte());
        rx.ProcessFilePortionDoneRequest(CZOLKRelFileSentRequest(done.Record()));
        break;
      }
      case 3: {
        MacReceivedPacket record{};
        std::vector<uint8_t> payload = {s.Byte()};
        for (int i = 0; i < 2; ++i) {
          const std::string t = s.Text();
          payload.insert(payload.end(), t.begin(), t.end());
          payload.push_back(0);
        }
        record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
        record.m_descriptor.m_pPayload = payload.data();
        requests.Execute(CZOLKDirectoryAction(record), 1, 2);
        requests.Execute(CZOLKFileRename(record), 1, 2);
        requests.Execute(CZOLKFileDelete(record), 1, 2);
        break;
      }
      default: rx.IsReceiving(s.Text()); break;
    }
    const auto& ranges = rx.Ranges();
    for (size_t i = 0; i + 1 < ranges.size(); ++i)
      if (ranges[i].m_offset + ranges[i].m_length > ranges[i + 1].m_offset) __builtin_trap();
  }
  // The design's folder and everything outside the data root stay.
  if (!fs::is_directory(root + "/Data/Site A")) __builtin_trap();
  for (const fs::directory_entry& e : fs::directory_iterator(root))
    if (e.path().filename() != "Data") __builtin_trap();
  return 0;
}
