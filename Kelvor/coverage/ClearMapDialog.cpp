/*
 * Resets the recorded map of one recording mode and runs the soft-key dialog that confirms it.
 * ResetRecordedMap works either through the registered points hook, shared state under its own
 * mutex, or through the file manager, which closes, archives and reopens. The dialog calls it
 * synchronously beneath a message window; the callback for that message's removal then ends the
 * dialog. Two flags steer this: m_bResetting blocks Esc and further key presses, and m_bReset lets
 * OnOK through.
 */
#include "Kelvor/coverage/ClearMapDialog.h"

#include <mutex>

#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;

constexpr int kRecordPoints = 8;

// An empty resource string gives the fallback, so a caption or message is not left blank.
std::string Text(UINT id, const char* fallback) {
  std::string text = LoadResourceString(id);
  return text.empty() ? fallback : text;
}

std::mutex g_pointsResetLock;
std::function<bool()> g_pointsReset;

}  // namespace

void SetRecordedPointsReset(std::function<bool()> reset) {
  std::lock_guard<std::mutex> guard(g_pointsResetLock);
  g_pointsReset = std::move(reset);
}

bool ResetRecordedMap(int mode) {
  if (mode == kRecordPoints) {
    // The recorded points are kept apart from the coverage maps, which stay as they are.
    std::function<bool()> reset;
    {
      // The hook is copied under the lock and called after it is released. A hook that itself
      // called SetRecordedPointsReset would otherwise deadlock on this non-recursive mutex.
      std::lock_guard<std::mutex> guard(g_pointsResetLock);
      reset = g_pointsReset;
    }
    const bool cleared = reset && reset();
    WriteCategoryTrace(
        GetDefaultTraceCategory(), cleared ? eTraceInfo : eTraceError, "%s",
        cleared ? "Map reset for recorded points" : "Map reset for recorded points failed: the points stay");
    return cleared;
  }
  CCoverageFileManager* files = CCoverageFileManager::GetInstance();
  if (!files) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Map reset for recording mode %d: no map manager", mode);
    return false;
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Map reset for recording mode %d", mode);
  // Whatever map is open gets closed, even when `mode` names a different one, which is why the
  // stored mode's map is reopened below.
  files->Close(true);
  const bool archived = files->ArchiveMapFile(mode, true);
  if (!archived)
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Map reset for recording mode %d failed: the map stays",
                       mode);
  const int stored = ReadByte(ESection::eCoverage, C::TerrainRecordingMode);
  if (archived) files->AdvanceLayerNumber(stored);
  // Runs after a failed archive too, so the old map comes back. Example: mode 3 reset while 1 is
  // stored archives map 3 and reopens map 1.
  if (stored != 0 && stored != kRecordPoints)
    files->Open(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus), stored);
  return archived;
}

CClearMapDialog::CClearMapDialog(int mode, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_nMode(mode) {}

CClearMapDialog::~CClearMapDialog() {
  // A message still waiting out its time must not end a dialog that has gone.
  if (m_pMessage) m_pMessage->WhenRemoved(nullptr);
  m_pMessage.reset();
}

void CClearMapDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kPicture, m_picture);
}

void CClearMapDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_picture.SetBitmap(kPictureBitmap);
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kResetKey)) button->SetCaption(Text(kResetCaption, "Confirm\nReset"), 0);
}

void CClearMapDialog::OnOK() {
  // The dialog ends with OK only once the map has been reset.
  if (!m_bReset) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CClearMapDialog::OnCancel() {
  if (m_bResetting) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CClearMapDialog::SoftkeyReleased(int index) {
  if (index != kResetKey || m_bResetting) return;
  // Stays set after a successful reset, so Esc during the message's remaining time cannot turn a
  // finished reset into Cancel.
  m_bResetting = true;
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  m_pMessage->Show(Text(kResettingText, "Resetting ..."), std::string());
  if (!ResetRecordedMap(m_nMode)) {
    // Never shown as done when the map is still there.
    m_pMessage->Show("The map could not be reset.", std::string());
    // The flag must drop first, since OnCancel returns at once while it is set and the dialog
    // would stay open.
    m_pMessage->WhenRemoved([this] {
      m_bResetting = false;
      OnCancel();
    });
    m_pMessage->Hide(kFailureMessageMs);
    return;
  }
  m_pMessage->WhenRemoved([this] {
    m_bReset = true;
    OnOK();
  });
  m_pMessage->Hide(kMessageMinimumMs);
}
