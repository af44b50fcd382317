// The process-wide state that SharedLib owns, for the check that every test program carries
// (host/testing/ProcessStateCheck.h): the trace sink, the levels of the trace categories and
// whether their table is full, the program's root folder and the control box type.

#include <cstdint>
#include <string>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceSink.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/testing/ProcessStateCheck.h"

namespace {

void ReadSharedLibState(host::testing::ProcessState* state) {
  const TraceSink sink = GetTraceSink();
  (*state)["the trace sink"] =
      sink == &DebuggerTraceSink ? "the debugger sink" : std::to_string(reinterpret_cast<uintptr_t>(sink));

  // Entries are never removed: a category that a test registers is no state it left, but levels
  // it changed are, and so is a full table, which hands every later name the default category.
  LONG count = 0;
  const TraceCategory* table = GetTraceCategoryTable(&count);
  for (LONG i = 0; i < count; ++i) {
    const char* name = table[i].GetName();
    if (!name) continue;  // being registered
    std::string levels;
    for (int level = 0; level < kTraceLevelCount; ++level) levels += table[i].IsEnabled(level) ? '+' : '-';
    (*state)[*name ? "trace category '" + std::string(name) + "'" : "the default trace category"] = levels;
  }
  (*state)["the trace category table"] = count >= kTraceCategoryTableSize - 1 ? "full" : "not full";

  (*state)["the program's root folder"] = GetRootFolder();
  (*state)["the control box type"] = std::to_string(GetControlBoxType());
  (*state)["the window stack"] = std::to_string(CountStackedWindows()) + " entries";
  (*state)["the window notification handlers"] = std::to_string(CountWindowNotificationHandlers());
  (*state)["the keypad surround style"] = std::to_string(GetKeypadSurroundStyle());
  (*state)["the UI thread id"] = std::to_string(GetMainThreadId());
}

[[maybe_unused]] const bool g_added = host::testing::AddProcessStateProbe(&ReadSharedLibState);

}  // namespace
