/*
 * Decides which system types a machine can run with the devices found, and collects the devices
 * that a chosen type uses. The machine type selects a rule set, and each rule set has two tables
 * keyed by system type: conditions that must all hold, and steps that copy entries into the used
 * set. Both tables draw on two inputs, the present set and the machine set, and a row may refer to
 * another row of its rule set. Building does not check support, so a caller that needs both must
 * ask for both. The predicates at the end answer questions about a single set, and the tables'
 * mast conditions rest on them.
 */
#include "Kelvor/machine/DeviceRules.h"

#include <algorithm>
#include <vector>

#include "Kelvor/machine/Machine.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/schema/MachineCodes.h"

namespace {

enum class ERuleSet { eDozer, eGrader, eExcavator, eBackhoe, ePlaner, eKWOBL, eCompactor, eCommon };

// Types without a case of their own, including unknown ones, fall to eCommon, whose tables cover
// only system types 0 to 4.
ERuleSet RuleSetOf(int machineType) {
  switch (machineType) {
    case eDozer:
    case eRubberTyreDozer: return ERuleSet::eDozer;
    case eGrader: return ERuleSet::eGrader;
    case eExcavator: return ERuleSet::eExcavator;
    case eBackhoeLoader: return ERuleSet::eBackhoe;
    case eMillerPlaner: return ERuleSet::ePlaner;
    case eKWOBLTTT: return ERuleSet::eKWOBL;
    case eSoilCompactor:
    case eAsphaltCompactor: return ERuleSet::eCompactor;
    default: return ERuleSet::eCommon;
  }
}

// One term of a support condition.
enum class ECond {
  eP,       // the present set holds the code
  eM,       // the machine set holds the code
  eNoM,     // the machine set does not hold the code
  eL3, eC3, eR3,  // 3D mast of that side in the machine set
  eL2, eC2, eR2,  // 2D mast of that side
  eRow,     // the same rule set's condition for another system type
  eNotK,    // no K7:W3 machine interface (54 with model 20) in the machine set
  eArm,     // a complete group of excavator arm sensors in the machine set
  eNever,   // not supported
};
// The number is a device code for the P and M conditions but a system type for eRow; the other
// kinds ignore it.
struct CCond {
  ECond m_eKind;
  int m_nCode = 0;
};
using CConds = std::vector<CCond>;

CCond P(int code) { return {ECond::eP, code}; }
CCond M(int code) { return {ECond::eM, code}; }
CCond NoM(int code) { return {ECond::eNoM, code}; }
// Takes a system type, not a device code, unlike the helpers above.
CCond Row(int systemType) { return {ECond::eRow, systemType}; }
const CCond L3{ECond::eL3}, C3{ECond::eC3}, R3{ECond::eR3}, L2{ECond::eL2}, C2{ECond::eC2}, R2{ECond::eR2};
const CCond NotK{ECond::eNotK}, ARM{ECond::eArm}, No{ECond::eNever};

// A dozer and a grader condition list side by side. Unsupported grader entries hold No rather than
// an empty list, because an empty list has no condition to fail and would count as supported.
struct CDozerGraderSupportRow {
  int m_nSystemType;
  CConds m_dozer;
  CConds m_grader;
};

// Dozer rules (23, 29) and grader rules (24).
const std::vector<CDozerGraderSupportRow>& DozerGraderSupport() {
  // Built on the first call and kept. The order of rows does not matter, as they are found by
  // number. Example: type 27 needs everything that type 0 needs (16 and 18 present, a left and a
  // right 3D mast) and 35 in the machine set. The columns are not always alike: in row 25 only the
  // dozer is refused for a K7:W3 interface, and in rows 37 and 38 only the grader needs the 2D
  // mast.
  static const std::vector<CDozerGraderSupportRow> rows = {
      {0, {P(16), L3, P(18), R3}, {P(16), L3, P(18), R3}},
      {1, {P(16), L3}, {P(16), L3}},
      {2, {P(18), R3}, {P(18), R3}},
      {3, {P(17), C3}, {No}},
      {4, {P(19), M(61)}, {P(19), M(61)}},
      {5, {P(22), L3}, {P(22), L3}},
      {6, {P(24), R3}, {P(24), R3}},
      {7, {P(23), C3}, {No}},
      {8, {P(53), L3}, {P(53), L3}},
      {9, {P(53), R3}, {P(53), R3}},
      {10, {P(53), C3}, {No}},
      {11, {P(32), L2, P(34), R2}, {P(32), L2, P(34), R2}},
      {12, {P(32), L2}, {P(32), L2}},
      {13, {P(34), R2}, {P(34), R2}},
      {14, {P(33), C2}, {No}},
      {15, {M(35), L2}, {M(35), L2}},
      {16, {M(37), R2}, {M(37), R2}},
      {17, {M(36), C2}, {No}},
      {22, {P(28), P(27), NoM(61)}, {P(28), P(27), NoM(61)}},
      {23, {P(27), NoM(61)}, {P(27), NoM(61)}},
      {24, {P(28), NoM(61)}, {P(28), NoM(61)}},
      {25, {M(12), NotK}, {M(12)}},
      {27, {Row(0), M(35)}, {Row(0), M(35)}},
      {28, {Row(0), M(37)}, {Row(0), M(37)}},
      {29, {Row(1), M(35)}, {Row(1), M(35)}},
      {30, {Row(2), M(37)}, {Row(2), M(37)}},
      {31, {Row(3), M(36)}, {No}},
      {32, {M(12), M(14), M(1), NotK}, {M(12), M(14), M(1)}},
      {33, {P(32), L2, P(28)}, {P(32), L2, P(28)}},
      {34, {P(34), R2, P(27)}, {P(34), R2, P(27)}},
      {35, {P(33), C2, P(27)}, {No}},
      {36, {P(33), C2, P(28)}, {No}},
      {37, {M(35), P(28)}, {M(35), L2, P(28)}},
      {38, {M(37), P(27)}, {M(37), R2, P(27)}},
      {39, {M(36), P(27)}, {No}},
      {40, {M(36), P(28)}, {No}},
      {41, {P(32), L2, M(37), R2}, {P(32), L2, M(37), R2}},
      {42, {M(35), L2, P(34), R2}, {M(35), L2, P(34), R2}},
      // Centre QJ655 laser with a right laser receiver, as its used devices and rows 42 and 44.
      {43, {M(36), C2, P(34), R2}, {No}},
      {44, {P(33), C2, M(37), R2}, {No}},
  };
  return rows;
}

struct COtherSupportRow {
  int m_nSystemType;
  CConds m_conds;
};
using COtherSupport = std::vector<COtherSupportRow>;

// Each row needs code 1 and a complete arm group. The rows for one side also need code 2, while
// row 0, with both 20 and 21, does not.
const COtherSupport kExcavatorSupport = {
    {0, {P(20), P(21), M(1), M(45), M(47), ARM}},
    {1, {P(20), M(1), M(2), M(45), ARM}},
    {2, {P(21), M(1), M(2), M(47), ARM}},
    {5, {P(25), M(1), M(2), M(45), ARM}},
    {6, {P(26), M(1), M(2), M(47), ARM}},
    {25, {M(1), M(2), ARM}},
};
const COtherSupport kBackhoeSupport = {
    {25, {M(1), M(2), ARM}},
};
// The mast may be either code of that side, 45 or 39 on the left, since L3 and R3 accept both.
const COtherSupport kPlanerSupport = {
    {5, {P(22), M(12), L3}},
    {6, {P(24), M(12), R3}},
};
const COtherSupport kKWOBLSupport = {
    {4, {P(19), M(61)}},
};
// Compactors whose machine set has no 59 (side sensors) ...
const COtherSupport kCompactorSideSupport = {
    {0, {P(16), P(18), M(45), M(47)}},
    {1, {P(16), M(45)}},
    {2, {P(18), M(47)}},
    {4, {P(19), M(61)}},
    {5, {P(22), M(45)}},
    {6, {P(24), M(47)}},
};
// ... and with 59 (centre sensors).
const COtherSupport kCompactorCentreSupport = {
    {3, {P(17), M(46)}},
    {7, {P(23), M(46)}},
};
// Asks for exact mast codes 45, 46 and 47, so an electric mast such as 39 does not satisfy these
// rows as it would in the dozer table.
const COtherSupport kCommonSupport = {
    {0, {P(16), P(18), M(45), M(47)}},
    {1, {P(16), M(45)}},
    {2, {P(18), M(47)}},
    {3, {P(17), M(46)}},
    {4, {P(19), M(61)}},
};

// Checks one system type against the table of its rule set. It keeps references to both device
// sets, so it must not outlive them; IsSystemTypeSupported uses it within a single expression.
class CSupportEvaluator {
 public:
  CSupportEvaluator(ERuleSet rules, const CDeviceSet& present, const CDeviceSet& machine)
      : m_eRules(rules), m_present(present), m_machine(machine) {}

  // A system type without a row is unsupported, and the first condition that fails settles the
  // answer.
  bool IsSupported(int systemType, int depth = 0) const {
    const CConds* conds = FindConds(systemType);
    // The depth limit ends the recursion if rows ever refer to each other in a circle, with the
    // answer unsupported. The present tables go one level deep, as from 27 to 0.
    if (!conds || depth > 4) return false;
    for (const CCond& cond : *conds)
      if (!Holds(cond, depth)) return false;
    return true;
  }

 private:
  // Returns a pointer into the static tables, or null when the rule set has no row for the type.
  const CConds* FindConds(int systemType) const {
    if (m_eRules == ERuleSet::eDozer || m_eRules == ERuleSet::eGrader) {
      for (const auto& row : DozerGraderSupport())
        if (row.m_nSystemType == systemType) return m_eRules == ERuleSet::eDozer ? &row.m_dozer : &row.m_grader;
      return nullptr;
    }
    const COtherSupport* table = nullptr;
    switch (m_eRules) {
      case ERuleSet::eExcavator: table = &kExcavatorSupport; break;
      case ERuleSet::eBackhoe: table = &kBackhoeSupport; break;
      case ERuleSet::ePlaner: table = &kPlanerSupport; break;
      case ERuleSet::eKWOBL: table = &kKWOBLSupport; break;
      case ERuleSet::eCompactor:
        // Code 59 splits the compactors: with it only types 3 and 7 can be supported, without it
        // only 0, 1, 2, 4, 5 and 6.
        table = m_machine.Contains(59) ? &kCompactorCentreSupport : &kCompactorSideSupport;
        break;
      default: table = &kCommonSupport; break;
    }
    for (const auto& row : *table)
      if (row.m_nSystemType == systemType) return &row.m_conds;
    return nullptr;
  }

  // The mast, interface and arm conditions look at the machine set; only eP looks at the present
  // set.
  bool Holds(const CCond& cond, int depth) const {
    switch (cond.m_eKind) {
      case ECond::eP: return m_present.Contains(cond.m_nCode);
      case ECond::eM: return m_machine.Contains(cond.m_nCode);
      case ECond::eNoM: return !m_machine.Contains(cond.m_nCode);
      case ECond::eL3: return HasLeft3DMast(m_machine);
      case ECond::eC3: return HasCentre3DMast(m_machine);
      case ECond::eR3: return HasRight3DMast(m_machine);
      case ECond::eL2: return HasLeft2DMast(m_machine);
      case ECond::eC2: return HasCentre2DMast(m_machine);
      case ECond::eR2: return HasRight2DMast(m_machine);
      // Looks the other row up in the same rule set, so a grader row that refers to 0 gets the
      // grader's conditions for 0.
      case ECond::eRow: return IsSupported(cond.m_nCode, depth + 1);
      case ECond::eNotK: return !HasK7W3Interface(m_machine);
      case ECond::eArm: return HasExcavatorArmSensors(m_machine);
      case ECond::eNever: return false;
    }
    return false;
  }

  ERuleSet m_eRules;
  const CDeviceSet& m_present;
  const CDeviceSet& m_machine;
};

// One step of the used-device builder.
enum class EStep {
  eM,       // take the code from the machine set
  eP,       // take the code from the present set
  eMastsL,  // M39, M42, M45
  eMastsC,  // M40, M43, M46
  eMastsR,  // M41, M44, M47
  eT,       // M12, M14, M1
  eBlade,   // M1, M12, M14, then the pitch rule
  eBlade2,  // M1, M14, then the pitch rule
  eS27,     // every present entry with code 27, whatever its identity
  eS28,
  eRow,     // the same rule set's steps of another system type
  eSame,    // grader column: the dozer column's steps
};
// As in CCond, the number is a device code, except for eRow, where it is a system type.
struct CStep {
  EStep m_eKind;
  int m_nCode = 0;
};
using CSteps = std::vector<CStep>;
// TM copies from the machine set and TP from the present set. An absent code is skipped, where the
// M and P conditions would fail.
CStep TM(int code) { return {EStep::eM, code}; }
CStep TP(int code) { return {EStep::eP, code}; }
CStep Then(int systemType) { return {EStep::eRow, systemType}; }
const CStep MASTS_L{EStep::eMastsL}, MASTS_C{EStep::eMastsC}, MASTS_R{EStep::eMastsR}, T{EStep::eT};
const CStep BLADE{EStep::eBlade}, BLADE2{EStep::eBlade2}, S27{EStep::eS27}, S28{EStep::eS28}, SAME{EStep::eSame};

// The grader column has three forms: SAME borrows the dozer's steps, an empty list takes nothing,
// and any other list stands for itself, as in row 25.
struct CDozerGraderStepRow {
  int m_nSystemType;
  CSteps m_dozer;
  CSteps m_grader;
};

const std::vector<CDozerGraderStepRow>& DozerGraderSteps() {
  // No row names 53, not even 8 to 10, which need it to be supported, because Build takes it
  // beforehand for 3D types. Example: for a dozer, type 29 takes 35 and the left masts, then runs
  // row 1, which adds 16, the codes 1, 12 and 14, and 13 or 66 by the pitch rule.
  static const std::vector<CDozerGraderStepRow> rows = {
      {0, {MASTS_L, MASTS_R, TP(16), TP(18), BLADE2}, {SAME}},
      {1, {MASTS_L, TP(16), BLADE}, {SAME}},
      {2, {MASTS_R, TP(18), BLADE}, {SAME}},
      {3, {MASTS_C, TP(17), BLADE}, {}},
      {4, {TP(19), TM(61)}, {SAME}},
      {5, {MASTS_L, TP(22), BLADE}, {SAME}},
      {6, {MASTS_R, TP(24), BLADE}, {SAME}},
      {7, {MASTS_C, TP(23), BLADE}, {}},
      {8, {MASTS_L, BLADE}, {SAME}},
      {9, {MASTS_R, BLADE}, {SAME}},
      {10, {MASTS_C, BLADE}, {}},
      {11, {TP(32), MASTS_L, MASTS_R, TP(34), T}, {SAME}},
      {12, {TP(32), MASTS_L, T}, {SAME}},
      {13, {MASTS_R, TP(34), T}, {SAME}},
      {14, {MASTS_C, TP(33), T}, {}},
      {15, {TM(35), MASTS_L, T}, {SAME}},
      {16, {TM(37), MASTS_R, T}, {SAME}},
      {17, {MASTS_C, TM(36), T}, {}},
      {22, {S27, S28, T}, {SAME}},
      {23, {S27, T}, {SAME}},
      {24, {S28, T}, {SAME}},
      {25, {TM(12)}, {T}},
      {27, {TM(35), MASTS_L, Then(0)}, {SAME}},
      {28, {TM(37), MASTS_R, Then(0)}, {SAME}},
      {29, {TM(35), MASTS_L, Then(1)}, {SAME}},
      {30, {TM(37), MASTS_R, Then(2)}, {SAME}},
      {31, {MASTS_C, TM(36), Then(3)}, {}},
      {32, {T}, {T}},
      {33, {TP(32), MASTS_L, S28, T}, {SAME}},
      {34, {S27, MASTS_R, TP(34), T}, {SAME}},
      {35, {S27, MASTS_C, TP(33), T}, {}},
      {36, {MASTS_C, TP(33), S28, T}, {}},
      {37, {TM(35), MASTS_L, S28, T}, {SAME}},
      {38, {S27, TM(37), MASTS_R, T}, {SAME}},
      {39, {S27, MASTS_C, TM(36), T}, {}},
      {40, {S28, MASTS_C, TM(36), T}, {}},
      {41, {TP(32), MASTS_L, TM(37), MASTS_R, T}, {SAME}},
      {42, {TM(35), MASTS_L, MASTS_R, TP(34), T}, {SAME}},
      {43, {MASTS_C, TM(36), MASTS_R, TP(34), T}, {}},
      {44, {MASTS_C, TP(33), TM(37), MASTS_R, T}, {}},
  };
  return rows;
}

struct COtherStepRow {
  int m_nSystemType;
  CSteps m_steps;
};
using COtherSteps = std::vector<COtherStepRow>;

// Code 1 and the arm sensors are missing from these rows although support requires them, because
// Build has already taken them for this rule set.
const COtherSteps kExcavatorSteps = {
    {0, {TP(20), TP(21), TM(45), TM(47)}},
    {1, {TP(20), TM(2), TM(45)}},
    {2, {TP(21), TM(2), TM(47)}},
    {5, {TP(25), TM(2), TM(45)}},
    {6, {TP(26), TM(2), TM(47)}},
    {25, {TM(2), TM(62)}},
};
const COtherSteps kBackhoeSteps = {
    {25, {TM(2)}},
};
const COtherSteps kPlanerSteps = {
    {5, {MASTS_L, TP(22), TM(12)}},
    {6, {MASTS_R, TP(24), TM(12)}},
};
const COtherSteps kKWOBLSteps = {
    {4, {TP(19)}},
};
// One table serves compactors with and without 59; that split matters for support only.
const COtherSteps kCompactorSteps = {
    {0, {MASTS_L, MASTS_R, TP(16), TP(18)}},
    {1, {MASTS_L, TP(16), TM(12)}},
    {2, {MASTS_R, TP(18), TM(12)}},
    {3, {MASTS_C, TP(17), TM(12)}},
    {4, {TP(19), TM(61)}},
    {5, {MASTS_L, TP(22), TM(12)}},
    {6, {MASTS_R, TP(24), TM(12)}},
    {7, {MASTS_C, TP(23), TM(12)}},
};
const COtherSteps kCommonSteps = {
    {0, {MASTS_L, MASTS_R, TP(16), TP(18)}},
    {1, {MASTS_L, TP(16), TM(12)}},
    {2, {MASTS_R, TP(18), TM(12)}},
    {3, {MASTS_C, TP(17), TM(12)}},
    {4, {TP(19), TM(61)}},
};

// Fills the caller's used set with copies of entries from the two inputs. The used set must be a
// separate object, because TakeAll inserts into it while walking the present set.
class CUsedDeviceBuilder {
 public:
  CUsedDeviceBuilder(int machineType, const CDeviceSet& present, const CDeviceSet& machine, CDeviceSet& used)
      : m_nMachineType(machineType), m_eRules(RuleSetOf(machineType)), m_present(present), m_machine(machine),
        m_used(used) {}

  // Takes the devices that do not depend on the exact system type first, then runs the type's
  // steps. A type without a row therefore still gets the first part.
  void Build(int systemType) {
    if (Is3DSystemType(systemType)) {
      // The machine's own entry for 53 is preferred, and the present one is used only when the
      // machine set has none.
      if (m_machine.Find(53).IsPresent())
        Take(m_machine, 53);
      else
        Take(m_present, 53);
    }
    switch (m_eRules) {
      case ERuleSet::eExcavator:
      case ERuleSet::eBackhoe:
        // Both groups of arm sensors are listed; Take skips the codes the machine lacks, so no
        // choice between them is needed here.
        for (int code : {1, 3, 5, 7, 9, 4, 8, 11, 10, 6, 15}) Take(m_machine, code);
        break;
      case ERuleSet::eCompactor:
        for (int code : {59, 58, 67}) Take(m_machine, code);
        break;
      default:
        for (int code : {54, 56, 57}) Take(m_machine, code);
        // Code 14 is taken here only if the machine holds it with model 23. With another model it
        // still comes in when a step such as T or BLADE asks for it.
        if (m_machine.Find(14, 23)) Take(m_machine, 14);
        for (int code : {50, 51, 52, 48, 49}) Take(m_machine, code);
        break;
    }
    RunSteps(systemType, 0);
  }

 private:
  // Find returns an entry even when the code is absent, and IsPresent tells the two apart. That
  // lets the tables name every possible code: MASTS_L lists 39, 42 and 45, and only those the
  // machine has are copied.
  void Take(const CDeviceSet& from, int code) {
    const CDeviceEntry& entry = from.Find(code);
    if (entry.IsPresent()) m_used.insert(entry);
  }

  // Take would copy a single entry; this copies each one with the code, for devices that can be
  // present several times.
  void TakeAll(int code) {
    for (const CDeviceEntry& entry : m_present)
      if (entry.m_nDeviceCode == code) m_used.insert(entry);
  }

  // Chooses between codes 13 and 66. Machines outside the dozer family take whichever the machine
  // set holds, even both. In the dozer family exactly one is tried: 66 if the on-ground flag is
  // set and the pitch flag is not, otherwise 13. With both flags set, or neither, it is 13.
  void PitchRule() {
    bool pitch = false, onGround = false;
    ReadBladeSensorFlags(&pitch, &onGround);
    if (!IsDozerFamilyType(m_nMachineType)) {
      Take(m_machine, 13);
      Take(m_machine, 66);
    } else if (onGround && !pitch) {
      Take(m_machine, 66);
    } else {
      Take(m_machine, 13);
    }
  }

  const CSteps* FindSteps(int systemType) const {
    if (m_eRules == ERuleSet::eDozer || m_eRules == ERuleSet::eGrader) {
      for (const auto& row : DozerGraderSteps())
        if (row.m_nSystemType == systemType) {
          if (m_eRules == ERuleSet::eDozer) return &row.m_dozer;
          // Only the first step is compared, so SAME has to stand alone in its column. The empty
          // check comes first because front() on an empty vector is undefined.
          const bool same = !row.m_grader.empty() && row.m_grader.front().m_eKind == EStep::eSame;
          return same ? &row.m_dozer : &row.m_grader;
        }
      return nullptr;
    }
    const COtherSteps* table = nullptr;
    switch (m_eRules) {
      case ERuleSet::eExcavator: table = &kExcavatorSteps; break;
      case ERuleSet::eBackhoe: table = &kBackhoeSteps; break;
      case ERuleSet::ePlaner: table = &kPlanerSteps; break;
      case ERuleSet::eKWOBL: table = &kKWOBLSteps; break;
      case ERuleSet::eCompactor: table = &kCompactorSteps; break;
      default: table = &kCommonSteps; break;
    }
    for (const auto& row : *table)
      if (row.m_nSystemType == systemType) return &row.m_steps;
    return nullptr;
  }

  // Runs a row's steps in order and does nothing for an unknown type. The depth limit plays the
  // same part as in CSupportEvaluator, but here steps already run keep their effect.
  void RunSteps(int systemType, int depth) {
    const CSteps* steps = FindSteps(systemType);
    if (!steps || depth > 4) return;
    for (const CStep& step : *steps) {
      switch (step.m_eKind) {
        // From here on the source is fixed by the kind of step: only eP, eS27 and eS28 read the
        // present set, the rest the machine set.
        case EStep::eM: Take(m_machine, step.m_nCode); break;
        case EStep::eP: Take(m_present, step.m_nCode); break;
        case EStep::eMastsL: for (int c : {39, 42, 45}) Take(m_machine, c); break;
        case EStep::eMastsC: for (int c : {40, 43, 46}) Take(m_machine, c); break;
        case EStep::eMastsR: for (int c : {41, 44, 47}) Take(m_machine, c); break;
        case EStep::eT: for (int c : {12, 14, 1}) Take(m_machine, c); break;
        case EStep::eBlade:
          for (int c : {1, 12, 14}) Take(m_machine, c);
          PitchRule();
          break;
        // Differs from eBlade only in leaving out code 12.
        case EStep::eBlade2:
          for (int c : {1, 14}) Take(m_machine, c);
          PitchRule();
          break;
        case EStep::eS27: TakeAll(27); break;
        case EStep::eS28: TakeAll(28); break;
        // FindSteps runs again for the other type, so the row reference and the grader's SAME can
        // be combined, as in row 27.
        case EStep::eRow: RunSteps(step.m_nCode, depth + 1); break;
        // Nothing to do: FindSteps has already swapped a SAME column for the dozer's steps.
        case EStep::eSame: break;
      }
    }
  }

  int m_nMachineType;
  ERuleSet m_eRules;
  const CDeviceSet& m_present;
  const CDeviceSet& m_machine;
  CDeviceSet& m_used;
};

// True as soon as one listed code is in the set; an empty list gives false.
bool HasAny(const CDeviceSet& set, std::initializer_list<int> codes) {
  return std::any_of(codes.begin(), codes.end(), [&](int code) { return set.Contains(code); });
}

}  // namespace

bool IsSystemTypeSupported(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine) {
  return CSupportEvaluator(RuleSetOf(machineType), present, machine).IsSupported(systemType);
}

CDeviceSet BuildUsedDevices(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine) {
  CDeviceSet used;
  // Leaves before Build, which would otherwise take the machine's common devices even with no
  // system type chosen.
  if (systemType == kNoSystemType) return used;
  CUsedDeviceBuilder(machineType, present, machine, used).Build(systemType);
  return used;
}

// Extends an already built used set with sonic and laser sensors that are present but not yet
// used, so that they can serve as alternatives. Presence and use are compared by code and model
// together: a used 32 of model 7 does not stop one of model 8 from being considered.
void AddPresentAlternativeSensors(const CDeviceSet& present, const CDeviceSet& machine, CDeviceSet& used) {
  auto takeAll = [&](int code) {
    for (const CDeviceEntry& entry : present)
      if (entry.m_nDeviceCode == code) used.insert(entry);
  };
  auto take = [&](int code) {
    // Laser receivers 32, 33 and 34 come from the present set, while the mast codes taken with
    // them come from the machine set.
    const CDeviceEntry& entry = (code == 32 || code == 33 || code == 34 ? present : machine).Find(code);
    if (entry.IsPresent()) used.insert(entry);
  };
  auto missing = [&](int code, int model) { return used.Find(code, model) == nullptr; };
  auto sonic = [&](int model) {
    // If the model is present but unused, the entries with that code are all taken, whatever their
    // model.
    for (int code : {27, 28})
      if (missing(code, model) && present.Find(code, model)) takeAll(code);
  };
  // Model 26 is considered only on a control box of type 1, model 27 on any.
  if (IsControlBoxType1()) sonic(26);
  sonic(27);
  for (int model : {8, 7}) {
    // A laser receiver is added only where that side has a 2D mast, and the side's masts are added
    // with it. Without a mast, a present receiver is left out.
    if (missing(32, model) && present.Find(32, model) && HasLeft2DMast(machine)) {
      take(32);
      for (int c : {39, 42, 45}) take(c);
    }
    if (missing(33, model) && present.Find(33, model) && HasCentre2DMast(machine)) {
      for (int c : {40, 43, 46}) take(c);
      take(33);
    }
    if (missing(34, model) && present.Find(34, model) && HasRight2DMast(machine)) {
      for (int c : {41, 44, 47}) take(c);
      take(34);
    }
  }
}

// Merges two sets code by code, keeping for each code as many entries as the larger side has. It
// relies on both sets iterating in ascending code order. Example: with one entry of 27 in a and
// two in b, the result holds the one from a and the second from b.
CDeviceSet UniteDeviceSets(const CDeviceSet& a, const CDeviceSet& b) {
  CDeviceSet result;
  auto ia = a.begin();
  auto ib = b.begin();
  while (ia != a.end() || ib != b.end()) {
    // The lowest code still waiting on either side. The end checks come first so that an end
    // iterator is not read, and since the code is at the front of at least one set, each pass
    // moves forward.
    const int code = ia == a.end() ? ib->m_nDeviceCode
                     : ib == b.end() ? ia->m_nDeviceCode
                                     : std::min(ia->m_nDeviceCode, ib->m_nDeviceCode);
    std::vector<CDeviceEntry> fromA, fromB;
    for (; ia != a.end() && ia->m_nDeviceCode == code; ++ia) fromA.push_back(*ia);
    for (; ib != b.end() && ib->m_nDeviceCode == code; ++ib) fromB.push_back(*ib);
    const std::vector<CDeviceEntry>& more = fromA.size() >= fromB.size() ? fromA : fromB;
    const size_t common = std::min(fromA.size(), fromB.size());
    // For the positions both sides fill, the entry from a wins; the loop below adds the surplus
    // from the longer side.
    for (size_t i = 0; i < common; ++i) result.insert(fromA[i]);
    for (size_t i = common; i < more.size(); ++i) result.insert(more[i]);
  }
  return result;
}

// One group must be complete by itself: 3, 7 and 9, or 4, 8 and 11. A mix such as 3, 7 and 11 does
// not count.
bool HasExcavatorArmSensors(const CDeviceSet& s) {
  return (s.Contains(3) && s.Contains(7) && s.Contains(9)) || (s.Contains(4) && s.Contains(8) && s.Contains(11));
}
bool HasBladeZWJTarget(const CDeviceSet& s) { return HasAny(s, {22, 24, 23}); }
// Adds 25 and 26, which in the support tables belong to the excavator rows, to the blade targets.
bool HasAnyZWJTarget(const CDeviceSet& s) { return HasAny(s, {22, 24, 23, 25, 26}); }
bool HasBladeGPS(const CDeviceSet& s) { return HasAny(s, {16, 18, 17}); }
bool HasAnyGPS(const CDeviceSet& s) { return HasAny(s, {16, 18, 17, 19, 20, 21}); }
// Counts distinct codes and not entries, so two entries with code 16 still count as one.
bool HasTwoOrMoreGPS(const CDeviceSet& s) {
  int count = 0;
  for (int code : {16, 18, 17, 19, 20, 21}) count += s.Contains(code) ? 1 : 0;
  return count >= 2;
}
// Accepts either code of the side, 35 or 32; HasLeftLaserReceiver below accepts 32 alone.
bool HasLeftLaser(const CDeviceSet& s) { return HasAny(s, {35, 32}); }
bool HasCentreLaser(const CDeviceSet& s) { return HasAny(s, {36, 33}); }
bool HasRightLaser(const CDeviceSet& s) { return HasAny(s, {37, 34}); }
bool HasLeftLaserReceiver(const CDeviceSet& s) { return s.Contains(32); }
bool HasRightLaserReceiver(const CDeviceSet& s) { return s.Contains(34); }
bool HasCentreLaserReceiver(const CDeviceSet& s) { return s.Contains(33); }
bool HasLeftSonic(const CDeviceSet& s) { return s.Contains(27); }
bool HasRightSonic(const CDeviceSet& s) { return s.Contains(28); }
bool HasAnySonic(const CDeviceSet& s) { return HasAny(s, {27, 28}); }
bool HasCode31(const CDeviceSet& s) { return s.Contains(31); }
// The 2D tests accept three codes for each side and the 3D tests only two: with 42 as its only
// left mast, a machine has a left 2D mast but no left 3D mast.
bool HasLeft2DMast(const CDeviceSet& s) { return HasAny(s, {45, 42, 39}); }
bool HasCentre2DMast(const CDeviceSet& s) { return HasAny(s, {46, 43, 40}); }
bool HasRight2DMast(const CDeviceSet& s) { return HasAny(s, {47, 44, 41}); }
bool HasLeft3DMast(const CDeviceSet& s) { return HasAny(s, {45, 39}); }
bool HasCentre3DMast(const CDeviceSet& s) { return HasAny(s, {46, 40}); }
bool HasRight3DMast(const CDeviceSet& s) { return HasAny(s, {47, 41}); }
bool HasLeftOrCentreElectricMast(const CDeviceSet& s) { return HasAny(s, {39, 40}); }
bool HasRightElectricMast(const CDeviceSet& s) { return s.Contains(41); }
// Codes 35 and 36 count by themselves, while 32 and 33 need a 2D mast on their own side. A set
// with 32 and only the centre mast 46 gives false.
bool HasLeftOrCentreMastLaser(const CDeviceSet& s) {
  return HasAny(s, {35, 36}) || (HasLeft2DMast(s) && s.Contains(32)) || (HasCentre2DMast(s) && s.Contains(33));
}
bool HasRightMastLaser(const CDeviceSet& s) { return s.Contains(37) || (HasRight2DMast(s) && s.Contains(34)); }
// True when 53 is combined with a 3D mast of any side and the set holds neither a GPS code nor a
// ZWJ target.
bool IsQYJOnly3D(const CDeviceSet& s) {
  return s.Contains(53) && HasAny(s, {45, 46, 47, 39, 40, 41}) && !HasAnyZWJTarget(s) && !HasAnyGPS(s) &&
         !HasTwoOrMoreGPS(s);
}
// One GPS code passes even beside a ZWJ target, as with 16 and 22, but two GPS codes such as 16
// and 18 rule it out.
bool HasSingle3DSensor(const CDeviceSet& s) {
  return (HasAnyGPS(s) || HasAnyZWJTarget(s) || IsQYJOnly3D(s)) && !HasTwoOrMoreGPS(s);
}
// The model matters: code 54 with a model other than 20 is not this interface.
bool HasK7W3Interface(const CDeviceSet& s) { return s.Find(54, 20) != nullptr; }
