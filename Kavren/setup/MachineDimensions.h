#pragma once
// "Machine Dimensions" on a kerb-and-gutter machine: the platform or a mould is measured with the
// total station and the site controller, and the observations are fetched from the instrument's
// scratchpad (request 22) and written as points. The mould list picks, creates, re-measures and
// deletes the moulds. On a paver the same command opens the paver dimension pages. UI thread
// only.

#include <string>

class CWnd;

namespace kavren::setup {

// The configuration menu's "Machine Dimensions": by machine type.
void ShowMachineDimensions(CWnd* parent = nullptr);

// The reminder that fetches the scratchpad: the platform, or the named mould. prompt: Esc asks
// before abandoning. IDOK when a fetch was answered, IDCANCEL when the operator gave up.
int RunPlatformReminder();
int RunMoldReminder(const std::string& moldName, bool prompt);

// The mould pages: the list of moulds (closes by itself once the last one is deleted), and the
// page that creates one and measures it.
int RunMoldList();
int RunNewMold();

}  // namespace kavren::setup
