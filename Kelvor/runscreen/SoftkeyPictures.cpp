/*
 * Turns generic soft-key picture identifiers into the pictures of the fitted control box, and
 * flashing message identifiers into texts. Registration fills one table with selectors and sorts
 * it; a lookup then runs the selector of its identifier, which reads the context at that moment,
 * so a changed control box, machine or sensor shows without a new registration. The context comes
 * from an installed source or, without one, from the live program. The messages sit in a constant
 * array indexed by identifier. The few picture functions outside the table ask the control box
 * directly and ignore the installed source.
 */
#include "Kelvor/runscreen/SoftkeyPictures.h"

#include <cmath>
#include <mutex>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/tables/MappedIdTable.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "settings/schema/MachineCodes.h"

namespace {

// The pictures of one key for control box types 2 and 3. Several registrations also use m_nType2
// as the key's identifier in the table.
struct CPair {
  uint32_t m_nType2;
  uint32_t m_nType3;
};

// Guards g_contextSource only, not the picture table.
std::mutex g_sourceLock;
// Empty means that the live context is used.
std::function<SPictureContext()> g_contextSource;

SPictureContext ReadLiveContext() {
  SPictureContext context;
  context.m_nControlBoxType = static_cast<int>(GetControlBoxType());
  // The local shared pointer keeps the machine object alive while its type is read. Without a
  // machine object the type comes from ReadMachineType instead.
  const std::shared_ptr<const CMachine> machine = GetMachine();
  context.m_nMachineType = machine ? machine->m_nMachineType : ReadMachineType();
  const CVerticalGuidanceSettings guidance;
  context.m_nMethod = guidance.GetVerticalGuidanceMethod();
  context.m_nLeftSource = guidance.GetLeftSensorType();
  context.m_nRightSource = guidance.GetRightSensorType();
  return context;
}

// Gives 0, no picture, for control box type 1 and for any value other than 2 and 3.
// AddType3OrOther is for the keys that must not fall to 0 there.
uint32_t ByControlBox(const CPair& pair, int controlBoxType) {
  if (controlBoxType == 2) return pair.m_nType2;
  if (controlBoxType == 3) return pair.m_nType3;
  return 0;
}

// The table is built on first use, so it doesn't depend on the order in which static objects are
// initialised. No lock covers it: registration has to be finished before other threads look
// pictures up.
CMappedIdTable& Table() {
  static CMappedIdTable table;
  return table;
}

// Only appends. The new entry counts for lookups once RegisterSoftkeyPictures has sorted the
// table.
void Add(uint32_t id, std::function<uint32_t()> selector) { Table().m_entries.push_back({id, std::move(selector)}); }

void AddByControlBox(uint32_t id, CPair pair) {
  // The pair is captured by value because the selector outlives this call, while the control box
  // type is read afresh at each lookup.
  Add(id, [pair] { return ByControlBox(pair, GetPictureContext().m_nControlBoxType); });
}
void AddExcavatorOnly(uint32_t id, CPair pair) {
  Add(id, [pair] {
    // One snapshot serves both decisions, so the machine type and the control box type belong to
    // the same reading.
    const SPictureContext context = GetPictureContext();
    return IsExcavatorFamilyType(context.m_nMachineType) ? ByControlBox(pair, context.m_nControlBoxType) : 0;
  });
}
// The first of the pair for every control box but type 3.
void AddType3OrOther(uint32_t id, CPair pair) {
  Add(id, [pair] { return GetPictureContext().m_nControlBoxType == 3 ? pair.m_nType3 : pair.m_nType2; });
}
// Chooses the pair by machine kind first and the picture by control box second. For 146 an asphalt
// compactor on type 3 takes the compactor pair {5576, 5577} and so 5577, while a machine outside
// the three groups gets 0.
void AddByMachineKind(uint32_t id, CPair blade, CPair excavator, CPair compactor) {
  Add(id, [=] {
    const SPictureContext context = GetPictureContext();
    switch (context.m_nMachineType) {
      case eDozer:
      case eGrader:
      case eRubberTyreDozer:
      case eKWOBLTTT: return ByControlBox(blade, context.m_nControlBoxType);
      case eExcavator:
      case eBackhoeLoader: return ByControlBox(excavator, context.m_nControlBoxType);
      case eSoilCompactor:
      case eAsphaltCompactor: return ByControlBox(compactor, context.m_nControlBoxType);
      // The suffix matters: the lambda's return type is deduced, and a plain 0 would be an int
      // beside the uint32_t of the other returns, which doesn't compile.
      default: return 0u;
    }
  });
}

// Packs the source codes 0, 1, 3 and 4 into the indexes 0 to 3 of kSensorCombos, for rows and
// columns alike. Code 2 and unknown codes give -1, which the caller must reject before indexing.
int SourceColumn(int source) {
  switch (source) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return -1;
  }
}

// By left source (rows) and right source (columns): none, cross slope, laser, sonic. Laser on
// both sides has its own picture for method 9.
const CPair kSensorCombos[4][4] = {
    {{0, 0}, {5527, 5528}, {5531, 5532}, {5535, 5536}},
    {{5525, 5526}, {0, 0}, {5539, 5540}, {5543, 5544}},
    {{5529, 5530}, {5537, 5538}, {5547, 5548}, {5651, 5652}},
    {{5533, 5534}, {5541, 5542}, {5653, 5654}, {5655, 5656}},
};
// Replaces the cell {5547, 5548} when the method is 9. It is the one combination whose picture
// depends on the method.
constexpr CPair kLaserLaserMethod9{5545, 5546};

// The row of identifier n must stand at index n - 1, without gaps, because FindFlashingMessage
// indexes instead of searching; a new message therefore goes at the end. Keys are not unique (70,
// 71 and 72 share one), so a key can't stand in for an identifier. Rows 1 and 140 have no string
// of their own, and only 94 to 96 carry an extra identifier.
const CFlashingMessageRecord kFlashingMessages[] = {
    {0, "High Accuracy", 1, 0, 0},
    {0, "No GPS Receiver Data", 2, 1256, 0},
    {0, "Check GPS Config.", 3, 1257, 0},
    {0, "Out of Geoid Range", 4, 5300, 0},
    {0, "Old Position", 5, 1262, 0},
    {0, "V. Low Accuracy (GPS)", 6, 1263, 0},
    {0, "Low Accuracy (GPS)", 7, 1264, 0},
    {0, "No GPS Data (Right)", 8, 1273, 0},
    {0, "Check Machine Target", 9, 1282, 0},
    {0, "Check Machine Radio", 10, 1327, 0},
    {0, "Check QYJ Radio", 11, 1330, 0},
    {0, "Check ZWJ Radio", 12, 4272, 0},
    {0, "Search For Machine Target", 13, 1341, 0},
    {0, "Check Mainfall Sensor", 14, 1356, 0},
    {0, "Check Cross Slope Sensor", 15, 2022, 0},
    {0, "Check Bucket Tilt Sensor", 16, 1375, 0},
    {0, "Level QYJ", 17, 1466, 0},
    {0, "Level ZWJ and Check ZWJ Setup", 18, 39, 0},
    {0, "Check K7:W3 Options", 19, 1572, 0},
    {0, "Check Left Sonic Tracer", 20, 1604, 0},
    {0, "Check Right Sonic Tracer", 21, 1605, 0},
    {0, "Check Right UW", 22, 1609, 0},
    {0, "Check Left UW", 23, 1615, 0},
    {0, "Direction Unknown", 24, 1638, 0},
    {0, "Low Accuracy (Move)", 25, 20135, 0},
    {0, "Check Blade Pitch Sensor", 26, 1701, 0},
    {0, "Out Of Auto Range", 27, 1705, 0},
    {0, "Off Grade", 28, 1706, 0},
    {0, "Off Design", 29, 1796, 0},
    {0, "No Design", 30, 1859, 0},
    {0, "Check Blade Slope Sensor", 31, 1864, 0},
    {0, "Right UW Out Of Range", 32, 2001, 0},
    {0, "Left UW Out Of Range", 33, 2002, 0},
    // String 2022 is the cross-slope sensor's text; a pitch sensor fault shows the pitch text.
    {0, "Check Blade Pitch Sensor", 34, 1701, 0},
    {0, "Check Blade Slope Sensor", 35, 2039, 0},
    {0, "No Laser", 36, 2078, 0},
    {0, "GPS-Laser Mismatch", 37, 2082, 0},
    {0, "No Sideshift Data", 38, 2136, 0},
    {0, "Out Of Sideshift Range", 39, 2137, 0},
    {0, "No Alignment Selected", 40, 2138, 0},
    {0, "Right UW Not At Benched Height", 41, 2140, 0},
    {0, "Loading Data", 42, 2144, 0},
    {0, "Blade Rotated Too Far", 43, 2146, 0},
    {0, "Move Forward", 44, 2173, 0},
    {0, "Check Centre Laser Receiver", 45, 2193, 0},
    {0, "Check Centre UW", 46, 2218, 0},
    {0, "Check Arm Sensors", 47, 2313, 0},
    {0, "Low Acc. (Not Zeroed)", 48, 2314, 0},
    {0, "Check Boom Sensor", 49, 2325, 0},
    {0, "Check VA Boom Sensor", 50, 4243, 0},
    {0, "Check Stick Sensor", 51, 2326, 0},
    {0, "Check Bucket Sensor", 52, 2368, 0},
    {0, "Check Bucket Linkage and Arm Measurements", 53, 4094, 0},
    {0, "Low Acc. (No Bucket)", 54, 2369, 0},
    {0, "Check Machine Dimensions", 55, 2390, 0},
    {0, "Bench Laser", 56, 2392, 0},
    {0, "Bench QYJ", 57, 2402, 0},
    {0, "Bench ZWJ", 58, 20590, 0},
    {0, "Adjust Bolt Hole", 59, 2543, 0},
    {0, "No GPS Data (Left)", 60, 2625, 0},
    {0, "Calibrate Valves", 61, 2807, 0},
    {0, "No Laser (Tilt)", 62, 2879, 0},
    {0, "Option Not Installed", 63, 20152, 0},
    {0, "Check Machine Type", 64, 2928, 0},
    {0, "Check Blade Slope Sensor", 65, 2935, 0},
    {0, "No QYJ Data", 66, 2941, 0},
    {0, "No ZWJ Data", 67, 4268, 0},
    {0, "Unknown Status", 68, 2942, 0},
    {0, "Check Blade Pitch Sensor", 69, 2948, 0},
    {0, "Check Blade On Ground Sensor", 70, 2374, 0},
    {0, "Check Blade On Ground Sensor", 71, 2376, 0},
    {0, "Check Blade On Ground Sensor", 72, 2381, 0},
    {0, "Check QYJ Battery", 73, 2964, 0},
    {0, "Check ZWJ Battery", 74, 4271, 0},
    {0, "Bench Right Laser", 75, 2986, 0},
    {0, "Check Guidance Method", 76, 3000, 0},
    {0, "Bench Left Laser", 77, 3003, 0},
    {0, "Left UW Not At Benched Height", 78, 3024, 0},
    {0, "Centre UW Out Of Range", 79, 3029, 0},
    {0, "Bench Centre Laser", 80, 3030, 0},
    {0, "Centre UW Not At Benched Height", 81, 3031, 0},
    {0, "No GPS Data (Centre)", 82, 3042, 0},
    {0, "Check Rotation Sensor", 83, 3060, 0},
    {0, "Check Valve Module", 84, 20584, 0},
    {0, "Check Pitch Sensor", 85, 3082, 0},
    {0, "Check Cross Slope Sensor", 86, 4249, 0},
    {0, "Left Sonic Tracer Out Of Range", 87, 3084, 0},
    {0, "Bench Left Sonic Tracer", 88, 3085, 0},
    {0, "Right Sonic Tracer Out Of Range", 89, 3086, 0},
    {0, "Bench Right Sonic Tracer", 90, 3087, 0},
    {0, "No Laser Transmitter Setup", 91, 3096, 0},
    {0, "Laser Out Of Range", 92, 3158, 0},
    {0, "Check Laser Receiver", 93, 3160, 0},
    {0, "Check Gear", 94, 3190, 1052},
    {0, "Check Park Brake", 95, 3191, 1053},
    {0, "Check Hydraulics System", 96, 3192, 1051},
    {0, "Start QYJ", 97, 3193, 0},
    {0, "Start ZWJ", 98, 4263, 0},
    {0, "Check Left Laser Receiver", 99, 3222, 0},
    {0, "Check Right Laser Receiver", 100, 3223, 0},
    {0, "No Centre Laser Strikes", 101, 3224, 0},
    {0, "No Left Laser Strikes", 102, 3225, 0},
    {0, "No Right Laser Strikes", 103, 3226, 0},
    {0, "Laser Outside Bench Window", 104, 3333, 0},
    {0, "Laser Offset Too Large", 105, 3338, 0},
    {0, "Check Drum Sloper Sensor", 106, 3350, 0},
    {0, "Blade Slope Sensor is at Limit", 107, 3395, 0},
    {0, "Mainfall Sensor is at Limit", 108, 3396, 0},
    {0, "Cross Slope Sensor is at Limit", 109, 4248, 0},
    {0, "Blade Pitch Sensor is at Limit", 110, 3397, 0},
    {0, "Calibrate Left Valve", 111, 3416, 0},
    {0, "Calibrate Right Valve", 112, 3417, 0},
    {0, "Calibrate Sideshift Valve", 113, 3418, 0},
    {0, "Calibrate Lift Valve", 114, 3419, 0},
    {0, "Calibrate Tilt Valve", 115, 3420, 0},
    {0, "Decoupling detected", 116, 3424, 0},
    {0, "Check Compaction Sensor", 117, 3425, 0},
    {0, "Left Laser Interference Error", 118, 4026, 0},
    {0, "Center Laser Interference Error", 119, 4027, 0},
    {0, "Right Laser Interference Error", 120, 4028, 0},
    {0, "Left Laser Hardware Error", 121, 4029, 0},
    {0, "Center Laser Hardware Error", 122, 4030, 0},
    {0, "Right Laser Hardware Error", 123, 4031, 0},
    {0, "Check Radio Channel", 124, 20193, 0},
    {0, "Multiple QYJ Detected", 125, 20255, 0},
    {0, "Check QYJ", 126, 3283, 0},
    {0, "Check ZWJ", 127, 4270, 0},
    {0, "Quick Searching For Target", 128, 20044, 0},
    {0, "Full Searching For Target", 129, 20045, 0},
    {0, "Perform Linked UW Calibration", 130, 4055, 0},
    {0, "Rotate Machine", 131, 4257, 0},
    {0, "Select Profile", 132, 4377, 0},
    {0, "Bench Required", 133, 4336, 0},
    {0, "Bench Elevation", 134, 225, 0},
    {0, "Bench Rotation", 135, 226, 0},
    {0, "Unsupported Vicinage RTK Receiver", 136, 5500, 0},
    {0, "Unsupported Vicinage RTK Config", 137, 5501, 0},
    {0, "Check Cab Rotation Sensor", 138, 234, 0},
    {0, "Calibrate cab rotation sensor", 139, 235, 0},
    {0, "Sensor Error Detected", 140, 0, 0},
};

}  // namespace

void SetPictureContextSource(std::function<SPictureContext()> source) {
  std::lock_guard<std::mutex> lock(g_sourceLock);
  g_contextSource = std::move(source);
}

SPictureContext GetPictureContext() {
  std::function<SPictureContext()> source;
  {
    std::lock_guard<std::mutex> lock(g_sourceLock);
    // The source is copied under the lock and called after its release. A slow source then doesn't
    // block other callers, and one that itself calls SetPictureContextSource doesn't deadlock on
    // the non-recursive mutex.
    source = g_contextSource;
  }
  return source ? source() : ReadLiveContext();
}

void RegisterSoftkeyPictures() {
  CMappedIdTable& table = Table();
  // Starting from an empty table keeps a second registration from adding each entry twice.
  table.m_entries.clear();
  table.m_defaultFunction = [](uint32_t id) { return id; };
  // The first number of each pair is both the identifier and the type 2 picture: on an excavator
  // 100 stays 100 on type 2 and becomes 109 on type 3.
  for (CPair entry : {CPair{100, 109}, CPair{102, 111}, CPair{101, 110}, CPair{103, 112}, CPair{107, 116},
                      CPair{108, 117}, CPair{105, 114}, CPair{106, 115}, CPair{104, 113}})
    AddExcavatorOnly(entry.m_nType2, entry);
  AddByControlBox(144, {144, 118});
  AddByControlBox(145, {145, 130});
  // The distance between the two picture sets isn't constant (146 goes with 120, but 147 with
  // 119), so the pairs are listed and can't be computed.
  AddByMachineKind(146, {146, 120}, {147, 119}, {5576, 5577});
  AddByMachineKind(148, {148, 122}, {149, 121}, {5578, 5579});
  AddByMachineKind(150, {150, 126}, {151, 123}, {152, 128});
  AddExcavatorOnly(153, {153, 124});
  AddByMachineKind(154, {154, 127}, {155, 125}, {156, 129});
  for (CPair entry :
       {CPair{157, 131}, CPair{158, 133}, CPair{159, 132}, CPair{160, 134}, CPair{161, 135}, CPair{162, 138},
        CPair{163, 137}, CPair{164, 136}, CPair{5673, 5672}, CPair{165, 139}, CPair{169, 142}, CPair{170, 143}})
    AddByControlBox(entry.m_nType2, entry);
  // The only entry that depends on the guidance method and the sensor sources. All four values
  // come from one context reading.
  Add(5523, [] {
    const SPictureContext context = GetPictureContext();
    return GetSensorComboPicture(context.m_nControlBoxType, context.m_nMethod, context.m_nLeftSource,
                                 context.m_nRightSource);
  });
  // Here the identifier is not itself one of the pictures: 4117 gives 5569 on type 2 and 5570 on
  // type 3. The entry 6066 below is of the same sort.
  AddByControlBox(4117, {5569, 5570});
  AddByControlBox(5520, {5520, 5575});
  AddByControlBox(5580, {5580, 5581});
  AddByControlBox(5582, {5582, 5583});
  AddByControlBox(5586, {5586, 5587});
  AddByControlBox(5636, {5636, 5646});
  AddByControlBox(5637, {5637, 5647});
  AddByControlBox(5638, {5638, 5645});
  AddByControlBox(5659, {5659, 5660});
  // These five keep their own number on control box type 1 as well, where the entries made by
  // AddByControlBox give 0.
  AddType3OrOther(485, {485, 5666});
  AddType3OrOther(303, {303, 5667});
  AddType3OrOther(4122, {4122, 5774});
  AddType3OrOther(5550, {5550, 5668});
  AddType3OrOther(305, {305, 5670});
  AddByControlBox(6066, {5797, 5796});
  // Has to come after the last Add: the entries above are not in identifier order, and
  // ResolveSoftkeyPicture ignores the table until it is marked as sorted.
  SortMappedIds(&table);
}

uint32_t ResolveSoftkeyPicture(uint32_t id) {
  const CMappedIdTable& table = Table();
  // Before registration, and after a reset, each identifier stands for itself instead of being
  // looked up in an unprepared table.
  if (!table.m_bSorted) return id;
  return ResolveMappedId(table, id);
}

// Left source 1 and right source 4 are row 1 and column 3, so the pair {5543, 5544} and on type 2
// the picture 5543. Apart from laser on both sides the method is not looked at; whether a triple
// is valid is for IsSensorComboValid to say.
uint32_t GetSensorComboPicture(int controlBoxType, int method, int left, int right) {
  const int row = SourceColumn(left);
  const int column = SourceColumn(right);
  // Must stay ahead of the array access, since -1 is not an index. A source of 2 on either side
  // ends here with no picture.
  if (row < 0 || column < 0) return 0;
  if (left == 3 && right == 3 && method == 9) return ByControlBox(kLaserLaserMethod9, controlBoxType);
  return ByControlBox(kSensorCombos[row][column], controlBoxType);
}

// The sign of the value counts only when isSigned is true and the control box is type 2 or 3; zero
// then goes with the positive values. Type 1 gets 20411 either way.
uint32_t GetCrossSlopePictureId(double value, bool isSigned) {
  const int box = static_cast<int>(GetControlBoxType());
  if (!isSigned) return box == 3 ? 5801 : 20411;
  if (box == 2) return value >= 0 ? 5571 : 5786;
  if (box == 3) return value >= 0 ? 5572 : 5787;
  return 20411;
}

uint32_t SelectPictureForKind(int kind) {
  // Kinds other than 2 and 3 share the last pair, so kind 7 on type 3 gives 5661. Control box type
  // 1 still gets 0 from ByControlBox.
  const CPair pair = kind == 2 ? CPair{20614, 5662} : kind == 3 ? CPair{20616, 5663} : CPair{20613, 5661};
  return ByControlBox(pair, static_cast<int>(GetControlBoxType()));
}

uint32_t GetLevelPictureId(double, double) { return 5800; }

// Looks for an exact match of the whole triple. Left and right are not interchangeable in the
// search, so a mixed pair is listed in both orders, such as 3/1 and 1/3 for method 8.
bool IsSensorComboValid(int left, int right, int method) {
  struct CCombo {
    int m_nMethod, m_nLeft, m_nRight;
  };
  static const CCombo kValid[] = {
      {7, 0, 1},  {7, 1, 0},                           // cross slope
      {8, 3, 1},  {8, 4, 1},  {8, 1, 3},  {8, 1, 4},   // lift + cross slope
      {9, 3, 3},  {9, 3, 4},  {9, 4, 3},  {9, 4, 4},   // lift + lift, independent
      {10, 3, 3},                                      // lift + lift, linked
      {11, 0, 3}, {11, 0, 4}, {11, 3, 0}, {11, 4, 0},  // lift
  };
  for (const CCombo& combo : kValid)
    if (combo.m_nMethod == method && combo.m_nLeft == left && combo.m_nRight == right) return true;
  return false;
}

const CFlashingMessageRecord* FindFlashingMessage(uint32_t id) {
  // Zero has to be refused explicitly, because id - 1 would wrap round to a huge unsigned index.
  // The upper bound follows the array's size: 140 is index 139, and 141 gives null.
  if (id < 1 || id > std::size(kFlashingMessages)) return nullptr;
  return &kFlashingMessages[id - 1];  // the rows are in identifier order
}

size_t GetFlashingMessageCount() { return std::size(kFlashingMessages); }

bool GetFlashingMessageText(uint32_t id, int machineType, const std::string& callerText, std::string* text,
                            uint32_t* extraId) {
  const CFlashingMessageRecord* record = FindFlashingMessage(id);
  // On an unknown identifier neither output is written, so callers must look at the result first.
  if (!record) return false;
  uint32_t stringId = record->m_nStringId;
  // Only the string changes on a mill, for example 2136 to 5160 for identifier 38; the extra
  // identifier still comes from the row.
  if (machineType == eMillerPlaner) {  // a mill guides horizontally where others guide sideshift
    if (id == 38) stringId = 5160;
    if (id == 39) stringId = 5161;
    if (id == 113) stringId = 5180;
  }
  // Tested before the string identifier, because row 140 has string 0 and would otherwise come out
  // empty. Identifier 1 does come out empty, and the function still returns true for it.
  if (id == 140)
    *text = callerText;
  else
    *text = stringId ? LoadResourceString(stringId) : std::string();
  *extraId = record->m_nExtraId;
  return true;
}

bool SetFlashingMessage(CQM_FlashingMessageWindow* window, uint32_t id, const std::string& text) {
  std::string shown;
  uint32_t extra = 0;
  // The window is checked first, so a null window returns before the context is read. The caller's
  // text matters only for identifier 140. A false result can mean a null window, an unknown
  // identifier or the window's own answer.
  if (!window || !GetFlashingMessageText(id, GetPictureContext().m_nMachineType, text, &shown, &extra)) return false;
  return window->MessageToDisplay(shown, std::string(), 0, RGB(192, 192, 192), static_cast<WORD>(extra));
}

// Returns the fixed key and not the resource text, so identifier 1 has a name here although it
// shows no string.
std::string FlashingStringIdToString(uint32_t id) {
  if (const CFlashingMessageRecord* record = FindFlashingMessage(id)) return record->m_pszKey;
  // The identifier is an argument of the fixed text, never part of a format.
  std::string text = "FlashingStringIdToString: Unknown string for flashing message Id: " + std::to_string(id);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text.c_str());
  return text;
}

// The context source is left as it is; a test that installed one has to take it out itself.
void ResetSoftkeyPicturesForTest() { Table() = CMappedIdTable(); }
