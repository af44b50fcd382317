// The cab rotation sensor's flash download as the dialog sees it: any sequence of responses
// (to the open request or to others, of any status) and any flash records (identifiers, times
// and lengths up to the message's limit) read from the input. Only the response to the pending
// request may end a download, and every dump line stays within its fixed width.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kelvor/wizard/YF735FlashDownload.h"
#include "fuzz/ByteCursor.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Reads that run out of input give zeros (and nothing is taken).
class CInput {
 public:
  CInput(const uint8_t* data, size_t size) : m_cursor(data, size) {}
  bool Empty() const { return m_cursor.Left() == 0; }
  uint8_t Byte() {
    const uint8_t* b = m_cursor.Take(1);
    return b ? *b : 0;
  }
  uint32_t Word32() {
    const uint8_t* b = m_cursor.Take(4);
    return b ? fuzz::LittleEndian32(b) : 0;
  }
  std::vector<uint8_t> Bytes(size_t count) {
    count = std::min(count, m_cursor.Left());
    const uint8_t* b = m_cursor.Take(count);
    return b ? std::vector<uint8_t>(b, b + count) : std::vector<uint8_t>();
  }

 private:
  fuzz::CByteCursor m_cursor;
};

}  // namespace

// Start, a record of three bytes, a foreign response, the download's own answer (status 0), a
// start again, Esc and the aborted answer.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("download-and-abort",
            std::vector<uint8_t>{0, 2, 0x80, 0, 0xFF, 0x18, 0xF0, 0x49, 0x02, 0, 1, 0xAB, 1, 0xFF, 0, 0, 0, 0,
                                 0, 0, 3,    0, 0x99, 0,    0,    0,    0,    3, 1, 0,    0, 1,    3, 1, 2});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CInput input(data, size);
  std::vector<CJ1939Message> records;
  std::shared_ptr<const CRequest> last;
  CYF735FlashDownload download({[&](std::shared_ptr<const CRequest> r) { last = r; },
                                [](std::shared_ptr<const CRequest>) {}, [&] { return records; },
                                [&](const std::vector<CJ1939Message>& got, bool success) {
                                  const std::string text = FormatYF735FlashDump(got, "T", success);
                                  size_t start = 0;
                                  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos;
                                       start = end + 2)
                                    if (end - start > 100) std::abort();
                                  return std::string("T.asc");
                                }});
  while (!input.Empty()) {
    switch (input.Byte() % 4) {
      case 0: download.Start(); break;
      case 1: download.Escape(); break;
      case 2: {
        CJ1939Message m;
        m.SetIdentifier(input.Word32());
        m.m_dwTime = input.Word32();
        std::vector<uint8_t> bytes = input.Bytes(input.Byte() * 8u);  // up to 2040: beyond the message's limit
        m.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (records.size() < kYF735FlashDumpRecordCap) records.push_back(m);
        break;
      }
      default: {
        const bool pending = download.IsPending();
        const DWORD id = input.Byte() % 2 && last ? last->GetId() : input.Word32();
        const bool mine = pending && last && id == last->GetId();
        if (download.OnResponse(CResponse(id, static_cast<LONG>(input.Byte()))) != mine) std::abort();
        if (mine && download.IsPending()) std::abort();
        break;
      }
    }
  }
  return 0;
}
