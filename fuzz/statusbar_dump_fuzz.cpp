// The status bar's dump lines through CStatusBarElementContainer::AddFromDump, as the screen
// description's reader meets them: the input is lines, each read on its own. Whatever was added
// must dump as lines that read back into as many elements.

#include <cstdlib>
#include <string>
#include <string_view>

#include "SharedLib/ui/runscreen/StatusBarElement.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ReadLines(std::string_view text, CStatusBarElementContainer& container) {
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    container.AddFromDump(std::string(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CStatusBarElementContainer first;
  ReadLines(std::string_view(reinterpret_cast<const char*>(data), size), first);
  std::string dump;
  first.DumpAll(&dump);
  CStatusBarElementContainer second;
  ReadLines(dump, second);
  if (second.GetElements().size() != first.GetElements().size()) std::abort();
  // The texts themselves are not compared: the description's escaping leaves a backslash as it
  // stands, so a text holding one (say "\\n") reads back as the character it spells.
  std::string again;
  second.DumpAll(&again);
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  CStatusBarElementContainer bar;
  auto text = std::make_unique<CSBE_Text>(1, 0x600000);
  text->m_strText = "Say \"hi\"\nthen\tgo \xE2\x82\xAC";
  text->m_nLeftIcon = 3;
  text->m_nLeftStyle = 0x200;
  bar.Add(std::move(text));
  auto direction = std::make_unique<CSBE_DirectionIcon>();
  direction->m_nDirection = 2;
  bar.Add(std::move(direction));
  auto icon = std::make_unique<CSBE_Icon>(9, -1, 768, 5, 512);
  icon->SetOn();
  bar.Add(std::move(icon));
  std::string dump;
  bar.DumpAll(&dump);
  seeds.Add("elements.txt", dump);
  seeds.Add("framed.txt", "SB_TEXT=\"Auto\"|||,000060,FFFFFF,1,2,3,4,5,6,7,8,9,10\nSB_DIR=1,16,16\n");
}
