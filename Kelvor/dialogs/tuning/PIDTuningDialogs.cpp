/*
 * Every tuning dialog here is one generic soft-key dialog driven by a page description that says
 * which edit controls exist, which stored entries they show and write, and within what limits.
 * Opening starts by reading the machine facts, which select the page; the dialog then fills its
 * edits from the settings and remembers each opening text. Soft keys step the number in the
 * focused edit and touch no setting. OK checks and parses all edits first, then writes the entries
 * and finally publishes the configuration change. The page's fields, the edits and the opening
 * texts are parallel by index, so the three must grow together.
 */
#include "Kelvor/dialogs/tuning/PIDTuningDialogs.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/RegKey.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace tuning {

namespace {

namespace C = regid::Controls;
using K = EFieldKind;

// Indexed by soft key, in the same order as the cases of StepTuningValue; reordering one without
// the other gives a key a caption that does not match its step.
constexpr const char* kStepCaptions[] = {"Half", "Double", "+10", "-10", "+1", "-1"};

// The field of one key (or several, the first shown) with the range of its kind.
CTuningField Field(int control, const char* label, std::vector<const CRegEntryID*> keys, K kind, int decimals = 0) {
  // The label control is taken to be the edit's number plus 10000, so edit 914 has label 10914; a
  // page whose template numbers its labels otherwise sets m_nLabel afterwards. Signed fields
  // default to -10000 to 10000 and the other kinds to 0 to 10000.
  CTuningField field;
  field.m_nControl = control;
  field.m_nLabel = control + 10000;
  field.m_strLabel = label;
  field.m_keys = std::move(keys);
  field.m_kind = kind;
  field.m_nDecimals = decimals;
  field.m_dMin = kind == K::eSigned ? -10000 : 0;
  field.m_dMax = 10000;
  return field;
}
// Works on a copy, so it can wrap a Field call and replace the range that its kind gave it.
CTuningField Ranged(CTuningField field, double minimum, double maximum) {
  field.m_dMin = minimum;
  field.m_dMax = maximum;
  return field;
}

// "QYJ" read as "ZWJ" for the second total-station kind.
std::string Kind2(std::string text, bool second) {
  // The search resumes where the last replacement was made. That ends, because "ZWJ" does not
  // contain the text searched for; "QYJ+KV" becomes "ZWJ+KV".
  if (!second) return text;
  for (size_t at = text.find("QYJ"); at != std::string::npos; at = text.find("QYJ", at)) text.replace(at, 3, "ZWJ");
  return text;
}

// Type 1 edits the QYJ entries and any other type the QWK entries. The control numbers and labels
// are the same in both, so only the keys and the caption change with the type.
CTuningPage LiftQYJ(const CTuningFacts& f) {
  const bool second = f.m_nQYJType != 1;
  CTuningPage page{1110, Kind2("Dozer PID Gains - Lift QYJ", second), {}, {}};
  if (!second)
    page.m_fields = {Field(914, "Raise kP", {&C::PropGainRaiseLiftQYJ_05Nov2007}, K::eUnsigned),
                     Field(917, "Lower kP", {&C::PropGainLowerLiftQYJ_05Nov2007}, K::eUnsigned),
                     Field(915, "Raise Static kD", {&C::StaticDervGainRaiseLiftQYJ_05Nov2007}, K::eSigned),
                     Field(916, "Raise Dynamic kD", {&C::DynamicDervGainRaiseLiftQYJ_05Nov2007}, K::eSigned),
                     Field(918, "Lower Static kD", {&C::StaticDervGainLowerLiftQYJ_05Nov2007}, K::eSigned),
                     Field(919, "Lower Dynamic kD", {&C::DynamicDervGainLowerLiftQYJ_05Nov2007}, K::eSigned)};
  else
    page.m_fields = {Field(914, "Raise kP", {&C::PropGainRaiseLiftQWK_05Nov2007}, K::eUnsigned),
                     Field(917, "Lower kP", {&C::PropGainLowerLiftQWK_05Nov2007}, K::eUnsigned),
                     Field(915, "Raise Static kD", {&C::StaticDervGainRaiseLiftQWK_05Nov2007}, K::eSigned),
                     Field(916, "Raise Dynamic kD", {&C::DynamicDervGainRaiseLiftQWK_05Nov2007}, K::eSigned),
                     Field(918, "Lower Static kD", {&C::StaticDervGainLowerLiftQWK_05Nov2007}, K::eSigned),
                     Field(919, "Lower Dynamic kD", {&C::DynamicDervGainLowerLiftQWK_05Nov2007}, K::eSigned)};
  return page;
}

// With a total station on the mast, the first four lift fields edit the QYJ entries, otherwise the
// Generic ones. The KV755, sideshift and lag fields do not depend on the sensor.
CTuningPage Grader(const CTuningFacts& f) {
  const bool qyj = f.m_nMastSensorType == eTotalStation;
  CTuningPage page{1107, "PID Grader Gain Constants", {}, {}};
  CTuningField raiseKd = Field(
      874, "Lift Raise kD",
      {qyj ? &C::StaticDervGainRaiseLiftQYJ_05Nov2007 : &C::StaticDervGainRaiseLiftGeneric_05Nov2007}, K::eSigned);
  // This page offers a single kD per direction, which goes into the static gain. OK therefore sets
  // the dynamic gains to 0, for both QYJ and Generic whichever of them is being edited, so that no
  // dynamic part stays behind unseen.
  raiseKd.m_zeroAfter = {&C::DynamicDervGainRaiseLiftQYJ_05Nov2007, &C::DynamicDervGainRaiseLiftGeneric_05Nov2007};
  CTuningField lowerKd = Field(
      876, "Lift Lower kD",
      {qyj ? &C::StaticDervGainLowerLiftQYJ_05Nov2007 : &C::StaticDervGainLowerLiftGeneric_05Nov2007}, K::eSigned);
  lowerKd.m_zeroAfter = {&C::DynamicDervGainLowerLiftQYJ_05Nov2007, &C::DynamicDervGainLowerLiftGeneric_05Nov2007};
  CTuningField kvRaiseKd = Field(879, "Lift Raise kD", {&C::StaticDervGainRaiseLiftKV755_05Nov2007}, K::eSigned);
  kvRaiseKd.m_zeroAfter = {&C::DynamicDervGainRaiseLiftKV755_05Nov2007};
  CTuningField kvLowerKd = Field(884, "Lift Lower kD", {&C::StaticDervGainLowerLiftKV755_05Nov2007}, K::eSigned);
  kvLowerKd.m_zeroAfter = {&C::DynamicDervGainLowerLiftKV755_05Nov2007};
  CTuningField lag =
      Ranged(Field(887, "KV755 D gain", {&regid::KV755Tilt::KV755LagDervGain_05Nov2007}, K::eDecimal, 2), 0, 100);
  // This entry belongs to another section than the page's other fields. Reading and writing look
  // the key up through m_section, so without this line it would be sought in the wrong section.
  lag.m_section = ESection::eKV755Tilt;
  page.m_fields = {
      Field(873, "Lift Raise kP", {qyj ? &C::PropGainRaiseLiftQYJ_05Nov2007 : &C::PropGainRaiseLiftGeneric_05Nov2007},
            K::eUnsigned),
      raiseKd,
      Field(875, "Lift Lower kP", {qyj ? &C::PropGainLowerLiftQYJ_05Nov2007 : &C::PropGainLowerLiftGeneric_05Nov2007},
            K::eUnsigned),
      lowerKd,
      Field(877, "Lift Raise kP", {&C::PropGainRaiseLiftKV755_05Nov2007}, K::eUnsigned),
      kvRaiseKd,
      Field(878, "Lift Lower kP", {&C::PropGainLowerLiftKV755_05Nov2007}, K::eUnsigned),
      kvLowerKd,
      Field(881, "Sideshift kP", {&C::LeftSideshiftPropGain_05Nov2007, &C::RightSideshiftPropGain_05Nov2007},
            K::eUnsigned),
      lag};
  return page;
}

// One template serves graders and other machines. A field that does not apply is left out of
// m_fields, so OK never writes its entry, and its edit and label are hidden instead.
CTuningPage Common(const CTuningFacts& f) {
  const bool second = f.m_nQYJType != 1;
  // These labels do not follow the plus 10000 rule, so each call passes its label number
  // explicitly.
  const auto deadband = [](int control, int label, const char* text, const CRegEntryID* key) {
    CTuningField field = Ranged(Field(control, text, {key}, K::eUnsigned), 0, 255);
    field.m_nLabel = label;
    return field;
  };
  const auto speed = [](int control, int label, const char* text, const CRegEntryID* key) {
    CTuningField field = Ranged(Field(control, text, {key}, K::eUnsigned), 0, 1000);
    field.m_nLabel = label;
    return field;
  };
  CTuningPage page{1113, "Common PID Parameters", {}, {}};
  std::vector<CTuningField>& v = page.m_fields;
  v.push_back(deadband(4223, 4203, "GPS Lift DB", &C::GPSLiftDeadband__05Nov2007));
  v.push_back(deadband(4224, 4204, "Laser Lift DB", &C::LaserLiftDeadband_05Nov2007));
  v.push_back(deadband(4225, 4205, "QYJ Lift DB", &C::QYJLiftDeadband_05Nov2007));
  const CTuningField kvLift = deadband(4226, 4217, "KV755 Lift DB", &C::KV755LiftDeadband_05Nov2007);
  const CTuningField tilts[] = {deadband(4227, 4218, "GPS Tilt DB", &C::GPSTiltDeadband_05Nov2007),
                                deadband(4228, 4219, "Laser Tilt DB", &C::LaserTiltDeadband_05Nov2007),
                                deadband(4229, 4220, "QYJ Tilt DB", &C::KV755TiltDeadband_05Nov2007)};
  const CTuningField minTilt = speed(924, 4221, "Min Tilt Spd", &C::MinTiltVelocity_05Nov2007);
  const CTuningField sideshift = deadband(888, 4222, "Sideshift DB", &C::HorizontalDeadband_05Nov2007);
  // Both numbers are needed: hiding the edit alone would leave its label standing on the page.
  const auto hide = [&page](const CTuningField& field) {
    page.m_hiddenControls.push_back(field.m_nControl);
    page.m_hiddenControls.push_back(field.m_nLabel);
  };
  // Graders get the KV755 lift and sideshift deadbands, other machines the three tilt deadbands
  // and the minimum tilt speed. Each of these fields is either pushed or hidden, never both. The
  // order of the pushes counts too, since the last field with a window receives the focus on
  // opening.
  f.m_bGrader ? v.push_back(kvLift) : hide(kvLift);
  for (const CTuningField& tilt : tilts) f.m_bGrader ? hide(tilt) : v.push_back(tilt);
  v.push_back(speed(938, 4210, "Min GPS Spd", &C::MinGPSLiftVelocity_05Nov2007));
  v.push_back(speed(940, 4211, "Min Lsr Spd", &C::MinLaserLiftVelocity_05Nov2007));
  // The second kind has its own speed entry but shares the edit; the label is reworded below with
  // all the others.
  v.push_back(
      speed(923, 4212, "Min QYJ Spd", second ? &C::MinQWKLiftVelocity_05Nov2007 : &C::MinQYJLiftVelocity_05Nov2007));
  f.m_bGrader ? hide(minTilt) : v.push_back(minTilt);
  f.m_bGrader ? v.push_back(sideshift) : hide(sideshift);
  v.push_back(Ranged(Field(1139, "Hyst Ratio", {&C::HysteresisDeadbandRatio_05Nov2007}, K::eDecimal, 2), 0, 1));
  v.push_back(Ranged(Field(902, "Derv Cutoff*", {&C::QYJDervGainFilterCutoffFreq_05Nov2007}, K::eDecimal, 2), 0, 100));
  v.push_back(speed(1134, 4213, "SP Min Lift Vel", &C::SPIntegrationMinLiftVelocity_05Nov2007));
  v.push_back(speed(1136, 4214, "SP Min Tilt Vel", &C::SPIntegrationMinTiltVelocity_05Nov2007));
  // Runs after the last push so that it reaches every shown field. The hidden ones are not in the
  // list and need no new wording.
  for (CTuningField& field : v) field.m_strLabel = Kind2(field.m_strLabel, second);
  return page;
}

// The type changes only the column headings here; the same entries are edited for each type.
CTuningPage Smith(const CTuningFacts& f) {
  const bool second = f.m_nQYJType == 2;
  CTuningPage page{1046, "Smith Predictor Latencies", {}, {}};
  const struct {
    const char* column;
    int latency;
    const CRegEntryID* latencyKey;
    int cutoff;
    const CRegEntryID* cutoffKey;
  } columns[] = {
      {"Generic", 882, &C::GenericSensorLatency_05Nov2007, 890, &C::GenericSensorFilterCutoff_05Nov2007},
      {"QYJ", 885, &C::QYJSensorLatency_05Nov2007, 898, &C::QYJSensorFilterCutoff_05Nov2007},
      {"KV755", 892, &C::KV755SensorLatency_05Nov2007, 900, &C::KV755SensorFilterCutoff_05Nov2007},
      {"Gen+KV", 893, &C::GenericKV755SensorLatency_05Nov2007, 903, &C::GenericKV755SensorFilterCutoff_05Nov2007},
      {"QYJ+KV", 894, &C::QYJKV755SensorLatency_05Nov2007, 907, &C::QYJKV755SensorFilterCutoff_05Nov2007},
  };
  // Each column gives a latency in whole numbers and a cut-off with four decimals. The latency's
  // label serves as the column heading, so label 10885 reads "QYJ" or "ZWJ" and the "Latency"
  // passed to Field is replaced at once.
  for (const auto& c : columns) {
    page.m_fields.push_back(Field(c.latency, "Latency", {c.latencyKey}, K::eUnsigned));
    page.m_fields.back().m_strLabel = Kind2(c.column, second);
    CTuningField cutoff = Field(c.cutoff, "Lag:\nCut-off", {c.cutoffKey}, K::eDecimal, 4);
    cutoff.m_bCaretAtStart = true;
    page.m_fields.push_back(cutoff);
  }
  return page;
}

// A value of the entry as a double, whatever its stored type.
double ReadValue(CKelvorRegKey* key, const CRegEntryID& id) {
  // The typed getters need the entry's real type, which is found here by casting. Whatever is not
  // BYTE, DWORD or LONG is read as a double, so an entry of a further type needs its own branch
  // here and in WriteValue.
  CRegEntryBase* entry = key->GetEntry(id);
  if (dynamic_cast<CRegEntry<BYTE>*>(entry)) return key->GetByte(id);
  if (dynamic_cast<CRegEntry<DWORD>*>(entry)) return key->GetULong(id);
  if (dynamic_cast<CRegEntry<LONG>*>(entry)) return key->GetLong(id);
  return key->GetDouble(id);
}

// Counterpart of ReadValue with the same order of types. The casts drop any fraction and do not
// clamp, so the value has to fit the stored type already: a BYTE takes 0 to 255. The field's
// limits are what keep a typed value in that range.
void WriteValue(CKelvorRegKey* key, const CRegEntryID& id, double value) {
  CRegEntryBase* entry = key->GetEntry(id);
  if (dynamic_cast<CRegEntry<BYTE>*>(entry))
    key->SetValueOf<BYTE>(id, static_cast<BYTE>(value), eLogAlways);
  else if (dynamic_cast<CRegEntry<DWORD>*>(entry))
    key->SetValueOf<DWORD>(id, static_cast<DWORD>(value), eLogAlways);
  else if (dynamic_cast<CRegEntry<LONG>*>(entry))
    key->SetValueOf<LONG>(id, static_cast<LONG>(value), eLogAlways);
  else
    key->SetValueOf<double>(id, value, eLogAlways);
}

// Without decimals the value is cut, not rounded: 2.9 is shown as "2". A field of four decimals is
// displayed with two, so 0.1234 appears as "0.12".
std::string Format(double value, int decimals) {
  char text[64];
  if (decimals == 0)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, "%.*f", decimals == 4 ? 2 : decimals, value);
  return text;
}

// Strips the end only. Both the comparison with the opening text and the parser rely on it: a
// trailing blank is then neither a change nor a leftover character.
std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The buffer holds 63 characters and the terminator; a longer text is cut there.
std::string EditText(CWnd* edit) {
  char text[64] = {};
  ::GetWindowText(edit->m_hWnd, text, sizeof text);
  return text;
}

// The whole text has to be one finite number. "12.5 " gives 12.5, while an empty text, "12x" and
// "1e999" (which overflows to infinity) give no value.
std::optional<double> Parse(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  if (end == trimmed.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// Read afresh for each dialog that is run. The page built from these facts is fixed, so a change
// of machine or sensor shows up only at the next opening. Planers count as graders.
CTuningFacts ReadTuningFacts() {
  CTuningFacts facts;
  const int type = ReadMachineType();
  facts.m_bGrader = type == eGrader || type == eMillerPlaner;
  facts.m_nMastSensorType = GetMastSensorType();
  facts.m_nQYJType = ReadByte(ESection::eQYJ, regid::QYJ::QYJType);
  return facts;
}

// Only the pages that differ by machine or sensor use the facts. An unknown name gives no page,
// which the caller reports as "not a tuning dialog".
std::optional<CTuningPage> MakeTuningPage(const std::string& dialog, const CTuningFacts& f) {
  if (dialog == "CPIDDozerLiftQYJGainDialog") return LiftQYJ(f);
  if (dialog == "CPIDDozerLiftLaserGainDialog")
    return CTuningPage{4050,
                       "Dozer PID Gains - Lift Laser",
                       {Field(4026, "Raise kP", {&C::PropGainRaiseLiftLaser_05Nov2007}, K::eUnsigned),
                        Field(4027, "Lower kP", {&C::PropGainLowerLiftLaser_05Nov2007}, K::eUnsigned),
                        Field(4028, "Raise Static kD", {&C::StaticDervGainRaiseLiftLaser_05Nov2007}, K::eSigned),
                        Field(4029, "Lower Static kD", {&C::StaticDervGainLowerLiftLaser_05Nov2007}, K::eSigned)},
                       {}};
  if (dialog == "CPIDDozerLiftGenericGainDialog")
    return CTuningPage{1106,
                       "Dozer PID Gains - Lift Generic",
                       {Field(904, "Raise kP", {&C::PropGainRaiseLiftGeneric_05Nov2007}, K::eUnsigned),
                        Field(883, "Lower kP", {&C::PropGainLowerLiftGeneric_05Nov2007}, K::eUnsigned),
                        Field(906, "Raise Static kD", {&C::StaticDervGainRaiseLiftGeneric_05Nov2007}, K::eSigned),
                        Field(889, "Raise Dynamic kD", {&C::DynamicDervGainRaiseLiftGeneric_05Nov2007}, K::eSigned),
                        Field(886, "Lower Static kD", {&C::StaticDervGainLowerLiftGeneric_05Nov2007}, K::eSigned),
                        Field(891, "Lower Dynamic kD", {&C::DynamicDervGainLowerLiftGeneric_05Nov2007}, K::eSigned)},
                       {}};
  if (dialog == "CPIDDozerTiltKV755GainDialog")
    return CTuningPage{
        // A tilt field names two entries, raise and lower. The edit shows the first, and OK writes
        // the one number to both, so a lower gain that differed is brought into line even if the
        // operator typed nothing.
        1112,
        "Dozer PID Gains - Tilt KV755",
        {Field(910, "kP", {&C::PropGainRaiseTiltKV755_05Nov2007, &C::PropGainLowerTiltKV755_05Nov2007}, K::eUnsigned),
         Field(911, "kD", {&C::DervGainRaiseTiltKV755_05Nov2007, &C::DervGainLowerTiltKV755_05Nov2007}, K::eSigned)},
        {}};
  if (dialog == "CPIDDozerTiltGenericGainDialog")
    return CTuningPage{
        // As on the KV755 tilt page, each number shown comes from the raise entry and is written
        // to both directions.
        1111,
        "Dozer PID Gains - Tilt Generic",
        {Field(912, "kP", {&C::PropGainRaiseTiltGeneric_05Nov2007, &C::PropGainLowerTiltGeneric_05Nov2007},
               K::eUnsigned),
         Field(913, "kD", {&C::DervGainRaiseTiltGeneric_05Nov2007, &C::DervGainLowerTiltGeneric_05Nov2007},
               K::eSigned)},
        {}};
  if (dialog == "CPIDGraderGainDialog") return Grader(f);
  if (dialog == "CPIDCommonParametersDialog") return Common(f);
  if (dialog == "CSmithPredictorDialog") return Smith(f);
  return std::nullopt;
}

// Integer steps: halving 7 gives 3, and doubling that gives 6, so Half and Double do not always
// undo each other. The two subtracting steps stop at zero (4 less 10 gives 0). Nothing limits the
// growing steps here; a result above the field's maximum is left to the range check on OK. An
// index outside 0 to 5 leaves the value as it is.
int StepTuningValue(int index, int value) {
  switch (index) {
    case 0: return value / 2;
    case 1: return value * 2;
    case 2: return value + 10;
    case 3: return std::max(0, value - 10);
    case 4: return value + 1;
    case 5: return std::max(0, value - 1);
    default: return value;
  }
}

// The base class is initialised before the member, so the dialog number is read from the page
// before the page is moved away.
CPIDTuningDialog::CPIDTuningDialog(CTuningPage page, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(page.m_nDialogId, parent), m_page(std::move(page)) {}

CPIDTuningDialog::~CPIDTuningDialog() = default;

// Usable once OnAfterInit has built the edits; before that m_edits is empty and the index has
// nothing behind it. The dialog keeps ownership. A field whose control is absent from the template
// still returns an edit, one without a window; a number that is no field gives null.
CQM_Edit* CPIDTuningDialog::GetEdit(int control) {
  for (size_t i = 0; i < m_page.m_fields.size(); ++i)
    if (m_page.m_fields[i].m_nControl == control) return m_edits[i].get();
  return nullptr;
}

// Only the first key is read, even where the field writes several. Without a section the text is
// empty, which OnOK later takes as an untouched field with nothing to store.
std::string CPIDTuningDialog::ShownText(const CTuningField& field) const {
  CKelvorRegKey* key = GetSectionKey(field.m_section);
  return key ? Format(ReadValue(key, *field.m_keys.front()), field.m_nDecimals) : std::string();
}

void CPIDTuningDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  ::SetWindowText(m_hWnd, m_page.m_strCaption.c_str());
  // The caption goes to the page and also to the sheet around it, if that already has a window.
  if (CWnd* sheet = GetSheet(); sheet && sheet->m_hWnd) ::SetWindowText(sheet->m_hWnd, m_page.m_strCaption.c_str());
  for (int control : m_page.m_hiddenControls)
    if (CWnd* item = GetDlgItem(control)) item->ShowWindow(SW_HIDE);
  for (const CTuningField& field : m_page.m_fields) {
    auto edit = std::make_unique<CQM_Edit>();
    // The input class follows the field's kind, just as the default range in Field does, so the
    // two have to be changed together.
    const UINT classes = field.m_kind == K::eSigned    ? kSignedInteger
                         : field.m_kind == K::eDecimal ? kUnsignedDecimal
                                                       : static_cast<UINT>(eClassDigits);
    // A control missing from the template leaves the edit without a window. It is stored all the
    // same to keep the indexes in step, and later loops test m_hWnd to pass over it.
    if (::GetDlgItem(m_hWnd, field.m_nControl)) edit->Attach(field.m_nControl, this, classes);
    ::SetDlgItemText(m_hWnd, field.m_nLabel, field.m_strLabel.c_str());
    const std::string text = ShownText(field);
    // Kept exactly as displayed, not as stored, because OnOK compares texts to tell a typed value
    // from an untouched one.
    m_opening.push_back(text);
    if (edit->m_hWnd) {
      ::SetWindowText(edit->m_hWnd, text.c_str());
      // The caret goes behind the last digit, ready for typing on, unless the field asks for the
      // start.
      const int caret = field.m_bCaretAtStart ? 0 : static_cast<int>(text.size());
      edit->SetSel(caret, caret);
    }
    m_edits.push_back(std::move(edit));
  }
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    for (int index = 0; index < 6; ++index)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index))
        button->SetCaption(kStepCaptions[index], 0);
  // Walks backwards, so the last field that has a window gets the focus and the soft keys act on
  // it from the start.
  for (auto it = m_edits.rbegin(); it != m_edits.rend(); ++it)
    if ((*it)->m_hWnd) {
      (*it)->SetFocus();
      break;
    }
}

// The focused edit decides which value is stepped; with the focus elsewhere the key does nothing.
// Only the text changes, so a step can still be abandoned and is stored no sooner than OK.
void CPIDTuningDialog::SoftkeyReleased(int index) {
  const HWND focus = ::GetFocus();
  for (const std::unique_ptr<CQM_Edit>& edit : m_edits) {
    if (!edit->m_hWnd || edit->m_hWnd != focus) continue;
    const std::optional<double> value = Parse(EditText(edit.get()));
    // A text that is no number keeps what it holds.
    if (!value) return;
    // Steps work on whole numbers, so a fraction is dropped first: "2.50" with Double becomes "4".
    const std::string text = std::to_string(StepTuningValue(index, static_cast<int>(*value)));
    ::SetWindowText(edit->m_hWnd, text.c_str());
    edit->SetSel(static_cast<int>(text.size()), static_cast<int>(text.size()));
    return;
  }
}

void CPIDTuningDialog::OnOK() {
  const CDialogDistanceValueScalerFormatter formatter;
  // Every field shown is stored, the untouched ones too: a value shown once for two entries (both
  // directions, both sides) goes into both. First every changed field is checked, so that a
  // refused value writes nothing.
  std::vector<std::optional<double>> values(m_page.m_fields.size());
  for (size_t i = 0; i < m_page.m_fields.size(); ++i) {
    const CTuningField& field = m_page.m_fields[i];
    CQM_Edit* edit = m_edits[i].get();
    // An edit without a window leaves values[i] empty, so the second loop writes nothing to that
    // field's own keys.
    if (!edit->m_hWnd) continue;
    CDialogDistanceValueScalerFormatter decimals;
    // Gives the range check the field's own number of decimals for its limits.
    decimals.m_nMaxDecimals = field.m_nDecimals;
    // Only a changed text is held against the limits. A stored value already outside them
    // therefore does not stop the operator from confirming the page. A refusal returns before the
    // base OnOK, with no entry written.
    if (Trimmed(EditText(edit)) != m_opening[i] &&
        !ValidateEditAgainstLimits(edit, kRangeErrorText, &field.m_dMin, &field.m_dMax, &field.m_dMin, &field.m_dMax,
                                   decimals, false, false))
      return;
    const std::optional<double> value = Parse(EditText(edit));
    if (!value) {
      // A changed text that is no number ends the attempt here, before anything is written.
      if (Trimmed(EditText(edit)) != m_opening[i]) return;
      continue;  // an opening text that is no number: the stored value stays
    }
    const double scale = std::pow(10.0, field.m_nDecimals);
    // Whole-number fields are cut, the others rounded to their decimals: with two decimals, 0.256
    // becomes 25.6, then 26, then 0.26.
    values[i] = field.m_nDecimals == 0 ? std::trunc(*value) : std::round(*value * scale) / scale;
  }
  // Writing starts only now that every field has passed, so a refusal in the last field cannot
  // leave the earlier ones half stored.
  for (size_t i = 0; i < m_page.m_fields.size(); ++i) {
    const CTuningField& field = m_page.m_fields[i];
    CKelvorRegKey* key = GetSectionKey(field.m_section);
    if (!key) continue;
    if (values[i])
      for (const CRegEntryID* id : field.m_keys) WriteValue(key, *id, *values[i]);
    // Not tied to values[i]: the companion entries are cleared on every OK, even if the field
    // itself had nothing to store.
    for (const CRegEntryID* id : field.m_zeroAfter) WriteValue(key, *id, 0);
  }
  // Published after the last write, so that whoever reads the settings on this message finds the
  // complete new set. It goes out on each accepted OK, also when no text was changed.
  PublishConfigurationChange(kTuningChanged, 0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

// Blocks until the dialog is closed. For an unknown name it returns false and leaves *result
// untouched, so the caller has to look at the return value first.
bool RunTuningDialog(const std::string& dialog, CWnd* parent, INT_PTR* result) {
  std::optional<CTuningPage> page = MakeTuningPage(dialog, ReadTuningFacts());
  if (!page) return false;
  CPIDTuningDialog box(std::move(*page), parent);
  *result = box.DoModal();
  return true;
}

}  // namespace tuning
