#pragma once
// The active 2D excavator profile: which profile the excavator digs to, the vertex of it that is
// the origin and whether it is used mirrored. At most one is active. The record persists in the
// navigation settings ("2DHEXActiveProfile", "2DHEXCurrentOrigin", "2DHEXProfileInverted") and
// travels on the bus as CMessage<CActiveProfile>, to the navigation processor, its one reader.
//
// The UI thread owns the record and may change the origin or the mirror flag of a published one
// before the next publish: a receiver takes what it needs when it handles the message.

#include <cstdint>
#include <memory>
#include <string>

class C2DHexProfile;

class CActiveProfile {
 public:
  // Reads name, mirror flag and origin from the settings (their defaults without settings); the
  // profile is left as it is.
  void Load();
  // Writes name, mirror flag and origin to the settings.
  void Save() const;

  std::string m_strProfileName;  // empty: no profile is active
  std::shared_ptr<C2DHexProfile> m_pProfile;
  bool m_bInverted = false;
  uint32_t m_nOrigin = 0;  // 0 the first vertex, the number of pieces the last
};

// A record loaded from the settings, with its profile read from the profile's file; when the
// file cannot be read the record is empty (no name, no profile, origin 0, not mirrored).
std::shared_ptr<CActiveProfile> LoadActiveProfile();
// Saves the record and publishes it; false when the message could not be published.
bool SaveAndPublishActiveProfile(const std::shared_ptr<CActiveProfile>& profile);
// Publishes an empty record; the settings keep what they hold.
bool PublishNoActiveProfile();
// The next origin: one vertex on, and back to 0 after the last. The record's profile is set.
uint32_t StepOrigin(CActiveProfile& profile);
