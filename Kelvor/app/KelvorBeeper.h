#pragma once
// The grade program's beeper: keeps which patterns are switched on and the volume in the
// settings (Common\Application: "BeeperVolume", a byte, and "BeeperConfiguration", a blob),
// applies the key-click choice and turns the laser-catcher beep events into pattern starts and
// stops. The beep events come in on the I/O manager thread, the settings operations on the UI
// thread; both take the beeper's lock.
//
// The configuration blob: a 32-bit little-endian pattern count (23 when written), then one bit
// per pattern, bit i mod 8 of byte i / 8 set when pattern i is switched on (7 bytes as written).

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/BeeperPayloads.h"
#include "SharedLib/toolkit/Beeper.h"

class CKelvorRegKey;

class CKelvorBeeper : public CBeeper {
 public:
  // False only when the stored volume and every stored pattern bit equal the beeper's.
  bool HasChanged() override;
  // Load, then the beeper sounds what the loaded settings ask for.
  void Reload() override;
  // Save, under the lock.
  void Store() override;
  // Reads the settings into the beeper; a missing blob, or one too short for its count, is
  // written again from the beeper's flags. Resets the grade and laser-catcher states to none.
  void Load() override;
  // Writes the blob from the effective flags of all 23 patterns, and the volume.
  void Save() override;

  // Start-up: the internal-lightbar flag from the control box, Load, then Store, which rewrites
  // the blob in the current form.
  void Initialise();

  // Beep events (I/O manager thread). Grade: 0 above, 1 on, 2 below grade, 3 none.
  // Laser catcher: 0 strikes outside the on-grade window, 1 inside, 2 none, 3 taken as 2.
  void OnGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>& message);
  void OnLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>& message);
  void SetLaserCatcherState(int state);
  int GetLaserCatcherState() const { return m_nLaserCatcherState; }
  bool HasInternalLightbarFlag() const { return m_bInternalLightbar; }

 private:
  // The application's Common\Application section; null when no registry is registered.
  static CKelvorRegKey* SettingsKey();
};
