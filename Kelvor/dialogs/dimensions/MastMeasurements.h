#pragma once
// The record of where a blade machine's masts stand relative to the cutting edge: per mast slot
// and bolt-hole position the height of the measured point above the cutting-edge bolts, the
// distances back from the bolts and in from the blade tip, and an electric mast's two leans. The
// first slot is the left mast (the centre mast at mounting locations 3 and 7), the second the
// right mast (the centre mast at location 6). Heights are shown to the point the operator
// measures to (a target centre, a receiver housing, the measure-up tool, the mast top) and stored
// as the height of the mast top. Load only reads; Save writes what the record holds, a height
// below the stored form of 0 raised to it. UI thread only.

#include <map>
#include <utility>

#include "host/mfc/Wnd.h"

struct CRegEntryID;

namespace dimensions {

constexpr double kNoValue = 1e308;
constexpr int kBoltHoles = 7;

// Measurement kinds.
enum EMastKind { eKindHeight = 1, eKindBack = 2, eKindIn = 3, eKindLeanIn = 4, eKindLeanBack = 5 };

// a + b and a - b that keep a missing value missing.
double AddOrNoValue(double a, double b);
double SubtractOrNoValue(double a, double b);

// What the record needs of the machine, read once.
struct MastMachineFacts {
  int m_nMachineType = 0;
  bool m_bSeveralBoltHoles = false;
  bool m_bMastCarriesReceiverOrTarget = false;  // mast sensor type 1 or 3
  bool m_bLeftMastFitted = false;
  bool m_bRightMastFitted = false;
};
MastMachineFacts ReadMastMachineFacts();

class CMastMeasurements {
 public:
  CMastMeasurements();

  void Load();
  void Save() const;
  bool Equals(const CMastMeasurements& other) const;
  void Assign(const CMastMeasurements& other) { *this = other; }
  // For bolt hole n: how many values are required, and how many of them are missing.
  std::pair<int, int> CountMissing(int n) const;
  // Over the selected bolt holes: whether any is complete, whether any is incomplete.
  std::pair<bool, bool> GetHoleStates() const;
  // The mast measurement wizard's page after `page`.
  int NextPage(int page) const;
  // Runs the wizard's page of that number on this record (the wizard's pages call it).
  INT_PTR RunPage(int page, CWnd* parent);
  // The wizard on this record: loads, runs the pages, and on Finish saves and announces it.
  INT_PTR RunWizard(CWnd* parent = nullptr);

  double Get(int kind, int slot, int hole) const { return m_values[kind - 1][slot][hole]; }
  void Set(int kind, int slot, int hole, double value) { m_values[kind - 1][slot][hole] = value; }
  bool IsSelected(int hole) const { return m_abSelected[hole]; }
  void Select(int hole, bool selected) { m_abSelected[hole] = selected; }
  int GetMastType(int slot) const { return slot == 0 ? m_nFirstMastType : m_nSecondMastType; }
  int GetMountingLocation() const { return m_nMountingLocation; }
  int GetHeightPoint() const { return m_nHeightPoint; }
  void SetHeightPoint(int point) { m_nHeightPoint = point; }
  // The vertical distance from the mast top up to the height point (0 for a point without one).
  double GetHeightPointOffset(int point) const;
  double GetHeightPointOffset() const { return GetHeightPointOffset(m_nHeightPoint); }
  // The slot's entry uses the centre keys.
  bool IsCentreSlot(int slot) const;
  const MastMachineFacts& GetFacts() const { return m_facts; }
  void SetFacts(const MastMachineFacts& facts) { m_facts = facts; }
  // The reference copy the wizard's pages compare with.
  CMastMeasurements* GetReference() { return m_pReference; }
  void SetReference(CMastMeasurements* reference) { m_pReference = reference; }

  // The settings entry of a kind, slot and bolt hole (1 to 7); null where the machine has none.
  const CRegEntryID* GetEntry(int kind, int slot, int hole) const;

 private:
  int m_nFirstMastType = 0;
  int m_nSecondMastType = 0;
  int m_nMountingLocation = 0;
  double m_values[5][2][kBoltHoles + 1];
  bool m_abSelected[kBoltHoles + 1] = {};
  int m_nHeightPoint = 1;
  std::map<int, double> m_offsets;
  MastMachineFacts m_facts;
  CMastMeasurements* m_pReference = nullptr;
};

// The text that names a height point in the wizard.
const char* GetHeightPointName(int point);

}  // namespace dimensions
