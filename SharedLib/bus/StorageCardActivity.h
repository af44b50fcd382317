#pragma once
// The storage card's hardware events on the bus (CSimpleMessage<EHardwareEvent, unsigned int>):
// the card put in or taken out, and the start and end of an activity that reads or writes files
// on it, by its source number. The grade program's system monitor folds the activities into the
// card LED; the parts of either program that use the card announce them, most simply with a
// CStorageCardActivity held for as long as the work runs, on the thread that does the work.

enum EHardwareEvent : int {
  eStorageCardInserted = 1,
  eStorageCardRemoved = 2,
  eStorageCardActivityStarted = 3,  // parameter: the source
  eStorageCardActivityEnded = 4,    // parameter: the source
};

// The activity sources (the LED stays on for 0 to 9 and flashes for 10 to 12 alone).
enum EStorageCardActivitySource : unsigned int {
  eCardActivityFiles = 0,  // settings, configurations, designs saved and read, snapshots
  eCardActivityDesignLoad = 1,
  eCardActivityDesignFiles = 3,  // the design list and the plane design dialogs
  eCardActivityFirmware = 4,
  eCardActivityOfficeLink = 5,
  eCardActivityPaging = 6,
  eCardActivityLinework = 7,
  eCardActivityCoverage = 8,
  eCardActivityCoverageFile = 9,
  eCardActivityLocalBackdrop = 10,
  eCardActivityGlobalBackdrop = 11,
  eCardActivityAvoidanceZones = 12,
};

// Publishes the start (true) or end of an activity of the source.
void AnnounceStorageCardActivity(unsigned int source, bool active);

// Publishes the card's arrival (true: event 1) or departure (event 2), with parameter 0.
void AnnounceStorageCardPresence(bool present);

// Announces the source active while the object lives.
class CStorageCardActivity {
 public:
  explicit CStorageCardActivity(unsigned int source) : m_nSource(source) { AnnounceStorageCardActivity(source, true); }
  ~CStorageCardActivity() { AnnounceStorageCardActivity(m_nSource, false); }
  CStorageCardActivity(const CStorageCardActivity&) = delete;
  CStorageCardActivity& operator=(const CStorageCardActivity&) = delete;

 private:
  unsigned int m_nSource;
};
