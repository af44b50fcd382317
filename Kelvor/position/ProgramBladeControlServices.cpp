/*
 * Connects blade control to the rest of the program. Calls go to the controls interface, the
 * registry sections, the message bus or the hooks the application has set. The hooks are
 * process-wide and guarded by a lock, while the controls pointer belongs to the object and may be
 * null.
 */
#include "Kelvor/position/ProgramBladeControlServices.h"

#include <algorithm>
#include <mutex>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/MachinePositionPublishing.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/valves/K7W3SoftwareID.h"

namespace {

std::mutex g_hooksLock;
CBladeControlHooks g_hooks;

// Returns a copy so that a hook runs with the lock released. A hook may therefore take its time,
// or call SetBladeControlHooks, without blocking on this lock.
CBladeControlHooks Hooks() {
  std::lock_guard<std::mutex> guard(g_hooksLock);
  return g_hooks;
}

void Log(const char* format, unsigned value) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, value);
}

const CRegEntryID& SerialId(bool aux) {
  return aux ? regid::Controls::AuxValveModuleSerialNumber : regid::Controls::ValveModuleSerialNumber;
}

}  // namespace

// The swap leaves the previous hooks in the parameter, which is then returned. A thread that
// copied the old hooks before the swap may still call them afterwards, so what they capture must
// live on.
CBladeControlHooks SetBladeControlHooks(CBladeControlHooks hooks) {
  std::lock_guard<std::mutex> guard(g_hooksLock);
  std::swap(g_hooks, hooks);
  return hooks;
}

DWORD ReadValveDriveTimeout() {
  const int value = ReadStoreInt("Machine.Controls.ValveDriveTimeout");
  // The sign is tested before the cast, so a negative value gives the default and not a huge
  // DWORD. A stored 20 becomes 50, and 2000 becomes 1500.
  if (value <= 0) return CBladeControl::kDefaultDriveTimeoutMs;
  return static_cast<DWORD>(std::clamp(value, 50, 1500));
}

unsigned CProgramBladeControlServices::GetAutoControlsState(int category) { return QueryControlsState(category); }

// Without a controls interface the mode is 0, as is the design state below.
int CProgramBladeControlServices::GetControlsManagerMode() { return m_pControls ? m_pControls->GetOperatingMode() : 0; }

int CProgramBladeControlServices::GetDesignState() { return m_pControls ? m_pControls->GetDesignState() : 0; }

void CProgramBladeControlServices::SetControlsAvailability(int code) {
  // The code is traced even when there is no controls interface to receive it.
  Log("Blade control: automatic controls availability %u", static_cast<unsigned>(code));
  if (m_pControls) m_pControls->SetValveCalibrationState(code);
}

// The off-grade state goes to the debug trace and nowhere else.
void CProgramBladeControlServices::SetOffGrade(bool offGrade) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "Blade control: off grade %d",
                      offGrade ? 1 : 0);
}

bool CProgramBladeControlServices::AllowsPopupMessages() {
  const CBladeControlHooks hooks = Hooks();
  // A missing hook counts as a refusal.
  return hooks.allowsPopupMessages && hooks.allowsPopupMessages();
}

void CProgramBladeControlServices::ShowNewValveModuleMessage() {
  const CBladeControlHooks hooks = Hooks();
  if (hooks.showNewValveModuleMessage) hooks.showNewValveModuleMessage();
}

void CProgramBladeControlServices::AskToAddControlledValve(unsigned mask, std::function<void(bool)> answer) {
  const CBladeControlHooks hooks = Hooks();
  // Without the hook the answer function is not called at all, not even with false, so the caller
  // must not wait for it.
  if (!hooks.askToAddControlledValve) {
    Log("Blade control: nobody can confirm controlled valves %u - left as they are", mask);
    return;
  }
  hooks.askToAddControlledValve(mask, std::move(answer));
}

void CProgramBladeControlServices::WriteControlledValves(unsigned mask) {
  // The registry value is one byte, so the low eight bits of the mask are what is stored.
  WriteByte(ESection::eControls, regid::Controls::ControlledValves, static_cast<BYTE>(mask));
}

void CProgramBladeControlServices::WriteAuxValveModule(int module) {
  WriteByte(ESection::eControls, regid::Controls::AuxValveModule, static_cast<BYTE>(module));
}

// The leading :: selects the free function; without it the name would find this one-argument
// method.
void CProgramBladeControlServices::PublishConfigurationChange(int change) { ::PublishConfigurationChange(change, 0); }

bool CProgramBladeControlServices::UsingFixedValveCalibration() {
  return ReadBool(ESection::eMachineApplication, regid::MachineApplication::UsingFixedValveCalibration);
}

// An empty result means either that the controls section has no key or that the blob holds no
// data. The bytes are copied because the blob is local.
std::vector<BYTE> CProgramBladeControlServices::ReadValveModuleSerial(bool aux) {
  CKelvorRegKey* controls = GetSectionKey(ESection::eControls);
  if (!controls) return {};
  const CRegistryBlob blob = controls->GetBlob(SerialId(aux));
  return blob.GetData() ? std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize()) : std::vector<BYTE>();
}

void CProgramBladeControlServices::WriteValveModuleSerial(bool aux, const std::vector<BYTE>& serial) {
  CKelvorRegKey* controls = GetSectionKey(ESection::eControls);
  if (!controls) return;
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(serial.size()), serial.data());
  controls->SetBlob(SerialId(aux), blob, eLogAlways);
}

void CProgramBladeControlServices::SuspendMachinePositions() { SuspendMachinePositionPublishing(); }

void CProgramBladeControlServices::ResumeMachinePositions() { ResumeMachinePositionPublishing(); }

bool CProgramBladeControlServices::GetK7W3SoftwareID(bool* gpUI) {
  const std::shared_ptr<const CK7W3SoftwareID> id = SubscribeMessage::GetLatest<CK7W3SoftwareID>::Get(0);
  // With no identification received yet, *gpUI stays as it was, so callers must check the result
  // first. A null gpUI just asks whether there is one.
  if (!id) return false;
  if (gpUI) *gpUI = id->IsGP_UI();
  return true;
}

int CProgramBladeControlServices::GetGradeControlMethod() { return ReadStoreInt("Machine.GradeControlMethod"); }

void CProgramBladeControlServices::ReportHorizontalGuidanceState(DWORD state) {
  Log("Blade control: horizontal guidance state %u", static_cast<unsigned>(state));
}
