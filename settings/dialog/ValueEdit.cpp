/*
 * Turns the text of an edit control into a checked number in internal units, and back. The checks
 * against given limits, store keys and named registry entries gather their limits and end in one
 * shared function, while the check against a key's entry leaves the range and warning tests to
 * that entry. Two states of the edit steer the result: the modified mark, without which no change
 * is reported, and the fresh flag, which tells that its value needs no further question. Message
 * texts come from the loaded resources, with built-in English texts behind them.
 */
#include "settings/dialog/ValueEdit.h"

#include <cctype>
#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "host/resources/ResourceModule.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/dialog/ValueHelpers.h"

namespace {

// String-table numbers of the texts these functions show.
constexpr UINT kWarningTitle = 20329;
constexpr UINT kWarningText = 1325;
constexpr UINT kWarningInstruction = 1326;
constexpr UINT kErrorTitle = 20300;
constexpr UINT kErrorInstruction = 20509;
constexpr UINT kBlankText = 1382;
constexpr UINT kNotValidText = 1383;
constexpr UINT kOutOfRangeText = 1384;

// The English texts, shown when the loaded resources lack the string.
struct CFallbackText {
  UINT id;
  const char* text;
};
constexpr CFallbackText kFallbackTexts[] = {
    {kWarningTitle, "Warning"},
    {kWarningText, "You have entered a value of %1 for this item but it usually lies between the range %2 and %3."},
    {kWarningInstruction, "Press OK to accept this value or press Esc to re-enter the value."},
    {kErrorTitle, "Parameter Value Error"},
    {kErrorInstruction, "Press OK to continue."},
    {kBlankText, "The %1 value cannot be blank."},
    {kNotValidText, "The %1 value is not valid."},
    {kOutOfRangeText, "The %1 value is out of range (valid range is %2 to %3)."},
};

// Null when no module is loaded or the module lacks the string. The result points at a string held
// elsewhere, so the callers copy it at once.
const std::string* FindResourceString(UINT id) {
  const auto module = host::GetCurrentResourceModule();
  return module ? module->FindString(id) : nullptr;
}

// Texts of this file: the resource, else the English text.
std::string OwnText(UINT id) {
  if (const std::string* text = FindResourceString(id)) return *text;
  for (const CFallbackText& fallback : kFallbackTexts)
    if (fallback.id == id) return fallback.text;
  // The numbers this file passes in are all in the table, so this line serves a number that is
  // added without a fallback text.
  return LoadResourceString(id);
}

// A caller's message or instruction: the resource, else empty (as the message box has it).
std::string CallerText(UINT id) {
  const std::string* text = FindResourceString(id);
  return text ? *text : std::string();
}

// Asks by message, so it works for a plain window pointer and needs no edit class.
bool IsModified(CWnd* edit) { return edit->SendMessage(EM_GETMODIFY) != 0; }

// 1e308 is left alone because scaling would destroy it as a marker: times 3.28 it overflows to
// infinity, and the tests for equality with 1e308 would miss it.
double Scaled(double value, double scale) {
  if (value == kNoValue || scale == kNoValue) return value;
  return value * scale;
}

// A limit in display units rounded inward, so that the text never shows a value the check would
// refuse.
std::string LowLimitText(const CQM_DoubleFormatter& formatter, double limit, double scale, double decimals) {
  // Scales first and rounds afterwards. A limit of 1 m is 3.2808 feet and shows as 3.29 with two
  // decimals; 3.28 typed back would be 0.9997 m, below the limit.
  const double shown = Scaled(limit, scale);
  if (shown == kNoValue || decimals == kNoValue) return formatter.Format(shown);
  return formatter.Format(RoundUpToDecimals(shown, decimals));
}
std::string HighLimitText(const CQM_DoubleFormatter& formatter, double limit, double scale, double decimals) {
  const double shown = Scaled(limit, scale);
  if (shown == kNoValue || decimals == kNoValue) return formatter.Format(shown);
  // The upper side rounds down: 2 m is 6.5617 feet and shows as 6.56, whereas 6.57 would read as
  // 2.0025 m and be refused.
  return formatter.Format(RoundDownToDecimals(shown, decimals));
}

// 1e308 as a lower limit is no limit (it would otherwise put every value below it).
bool IsBelow(double value, double lower) { return lower != kNoValue && value < lower; }
// No special case is needed for 1e308 here, since as an upper limit it already lies above
// practical values.
bool IsAbove(double value, double upper) { return value > upper; }

// Asks whether the unusual value may stay; marks the edit's value as confirmed first, so that
// the same value is not questioned again until the operator types.
bool AskAboutWarning(CQM_Edit* edit, double value, double warnLow, double warnHigh,
                     const CQM_DoubleFormatter& formatter, double scale, double decimals) {
  edit->m_bFresh = true;
  const std::string text =
      FormatString3(OwnText(kWarningText), formatter.Format(Scaled(value, scale)),
                    LowLimitText(formatter, warnLow, scale, decimals), HighLimitText(formatter, warnHigh, scale, decimals));
  if (ShowMessageBoxStrings(OwnText(kWarningTitle), text, OwnText(kWarningInstruction)) == IDOK) return true;
  // The flag set above outlives the refusal, so a second check of the same text accepts it without
  // asking.
  edit->SetFocus();
  return false;
}

// The result is false in every case, so a caller can return it directly as its refusal.
bool ShowRangeError(CQM_Edit* edit, UINT errorTextId, double minimum, double maximum,
                    const CQM_DoubleFormatter& formatter, double scale, double decimals) {
  const std::string text = FormatString2(CallerText(errorTextId), LowLimitText(formatter, minimum, scale, decimals),
                                         HighLimitText(formatter, maximum, scale, decimals));
  ShowMessageBoxStrings(OwnText(kErrorTitle), text, OwnText(kErrorInstruction));
  edit->SetFocus();
  return false;
}

// Works from the reading to the hard limits and then to the usual ones. With hard limits 0 to 10
// and usual limits 1 to 5, 11 is refused, a typed 7 is questioned once and 3 passes without a box.
bool ValidateEditValue(CQM_Edit* edit, UINT errorTextId, double warnLow, double warnHigh, double minimum,
                       double maximum, const CQM_DoubleFormatter& formatter, double scale, bool nullable,
                       bool silent) {
  const double decimals = DecimalsOf(formatter);
  const double value = GetDoubleFromWindow(edit, &scale, &decimals);
  if (value == kNoValue) {
    // Only an empty field is the nullable field's "no value"; a text that reads as no number is
    // refused like any other bad value.
    const bool blank = WindowText(*edit).find_first_not_of(" \t") == std::string::npos;
    // Empty and unreadable text part here: a nullable field accepts the first, while the second is
    // refused even when silent. A silent check of either ends on this line.
    if (silent || (nullable && blank)) return nullable && blank;
    return ShowRangeError(edit, errorTextId, minimum, maximum, formatter, scale, decimals);
  }
  const bool out = IsBelow(value, minimum) || IsAbove(value, maximum);
  if (silent) return !out;
  if (out) return ShowRangeError(edit, errorTextId, minimum, maximum, formatter, scale, decimals);
  // Stands after the range test because the flag excuses a value from the question, not from the
  // hard limits.
  if (edit->m_bFresh) return true;
  if (!IsBelow(value, warnLow) && !IsAbove(value, warnHigh)) return true;
  return AskAboutWarning(edit, value, warnLow, warnHigh, formatter, scale, decimals);
}

CRegEntry<double>* FindDoubleEntry(const char* name) {
  // The cast gives null for a missing name and for an entry of another type alike, so a boolean
  // entry counts as not found.
  return dynamic_cast<CRegEntry<double>*>(FindRegEntryInTree(&GetKelvorRootKey(), name));
}

}  // namespace

std::string WindowText(const CWnd& window) {
  if (!window.m_hWnd) return {};
  // The extra character is room for the terminating null that GetWindowText writes; the resize
  // then cuts the text to the characters copied.
  std::string text(static_cast<size_t>(window.GetWindowTextLength()) + 1, '\0');
  text.resize(static_cast<size_t>(window.GetWindowText(text.data(), static_cast<int>(text.size()))));
  return text;
}

double DecimalsOf(const CQM_DoubleFormatter& formatter) {
  return formatter.m_nMaxDecimals < 0 ? kNoValue : formatter.m_nMaxDecimals;
}

double GetDoubleFromWindow(CWnd* window, const double* scale, const double* decimals) {
  const std::string text = WindowText(*window);
  if (text.empty()) return kNoValue;
  // The whole text must be the number: "0.0000.25" is no value rather than its first 0.
  const char* end = nullptr;
  // Called to learn where the number stops; its value is not used. In "12.5m" it stops at the m
  // and the text is refused, in "12.5 " at a blank, which the loop skips.
  ParseDouble(text.c_str(), &end);
  while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end && *end != '\0') return kNoValue;
  // Rounds the number as typed, before the division: 10.006 with two decimals becomes 10.01, and a
  // scale of 100 then gives 0.1001.
  const double value = StringToDouble(text, *decimals);
  // Keeps 1e308 out of the division, so that callers can still recognise it by equality.
  if (value == kNoValue || *scale == kNoValue) return value;
  return value / *scale;
}

void SetDoubleToWindow(CWnd* window, double value, const CQM_DoubleFormatter& formatter, const double* scale,
                       bool leaveModified) {
  const std::string text = formatter.Format(Scaled(value, *scale));
  window->SetWindowText(text.c_str());
  const int end = static_cast<int>(text.size());
  window->SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
  // Must follow SetWindowText, which clears the mark. With leaveModified the edit therefore ends
  // up unmodified, whatever its mark was before.
  if (!leaveModified) window->SendMessage(EM_SETMODIFY, TRUE);
}

int ReadEditValue(CWnd* window, double* result, double minimum, double maximum,
                  const CDialogDistanceValueScalerFormatter& formatter, bool required) {
  *result = kNoValue;
  // This copy, cut of trailing blanks, just tells blank from filled; the number is read from the
  // window again below. Spaces alone are thus a blank field, not an unreadable number.
  std::string text = WindowText(*window);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (text.empty()) return required ? eEditValueBlank : eEditValueOk;
  const double decimals = DecimalsOf(formatter);
  const double value = GetDoubleFromWindow(window, &formatter.m_dScale, &decimals);
  if (value == kNoValue) return eEditValueNotANumber;
  // Both limits belong to the range: for 0 to 10, 10 passes and 10.5 gives code 3. *result then
  // still holds the 1e308 set at the start.
  if (value < minimum || value > maximum) return eEditValueOutOfRange;
  *result = value;
  return eEditValueOk;
}

int ShowInvalidValueMessage(int code, UINT titleId, UINT fieldNameId, UINT instructionId, const std::string& lowest,
                            const std::string& highest) {
  const std::string field = LoadResourceString(fieldNameId);
  std::string message;
  switch (code) {
    case eEditValueBlank: message = FormatString1(OwnText(kBlankText), field); break;
    case eEditValueNotANumber:
    case eEditValueInvalid: message = FormatString1(OwnText(kNotValidText), field); break;
    case eEditValueOutOfRange:
      // Without a highest value the range cannot be stated, so the plain text is used; the lowest
      // value is not looked at.
      message = highest.empty() ? FormatString1(OwnText(kNotValidText), field)
                                : FormatString3(OwnText(kOutOfRangeText), field, lowest, highest);
      break;
    case eEditValueFieldMessage: message = field; break;
    // eEditValueOk ends here too, so a result of ReadEditValue can be passed on without testing it
    // for success.
    default: return 0;
  }
  return ShowMessageBoxStrings(LoadResourceString(titleId), message, CallerText(instructionId));
}

// The limits are read through the pointers, so none may be null; for a missing limit pass a
// pointer to 1e308.
bool ValidateEditAgainstLimits(CQM_Edit* edit, UINT errorTextId, const double* warnLow, const double* warnHigh,
                               const double* minimum, const double* maximum,
                               const CDialogDistanceValueScalerFormatter& formatter, bool nullable, bool silent) {
  return ValidateEditValue(edit, errorTextId, *warnLow, *warnHigh, *minimum, *maximum, formatter, formatter.m_dScale,
                           nullable, silent);
}

bool ValidateEditAgainstKeyID(CQM_Edit* edit, UINT errorTextId, const store::CKeyID<double>& key,
                              const CDialogDistanceValueScalerFormatter& formatter, bool nullable, bool silent) {
  const store::CKeyAttributes attributes = key.GetAttributes();
  // A missing usual limit takes the hard limit's value. The hard limits are tested first, so that
  // side then raises no question: 9.5 passes unasked for a key of 0 to 10 without warning limits.
  const double warnLow = attributes.minwarning == kNoValue ? attributes.min : attributes.minwarning;
  const double warnHigh = attributes.maxwarning == kNoValue ? attributes.max : attributes.maxwarning;
  return ValidateEditValue(edit, errorTextId, warnLow, warnHigh, attributes.min, attributes.max, formatter,
                           formatter.m_dScale, nullable, silent);
}

bool ValidateEditAgainstRegEntryName(CQM_Edit* edit, UINT errorTextId, const char* entryName,
                                     const CDialogDistanceValueScalerFormatter& formatter, bool nullable,
                                     bool silent) {
  CRegEntry<double>* entry = FindDoubleEntry(entryName);
  if (!entry) return false;
  if (!entry->HasLimits())
    return ValidateEditValue(edit, errorTextId, kNoValue, kNoValue, kNoValue, kNoValue, formatter, formatter.m_dScale,
                             nullable, silent);
  return ValidateEditValue(edit, errorTextId, entry->GetWarnLow(), entry->GetWarnHigh(), entry->GetMin(),
                           entry->GetMax(), formatter, formatter.m_dScale, nullable, silent);
}

bool ValidateEditAgainstRegEntry(CQM_Edit* edit, UINT errorTextId, CKelvorRegKey* key, const CRegEntryID& entryId,
                                 const CDialogDistanceValueScalerFormatter& formatter, bool silent) {
  const double scale = formatter.m_dScale;
  const double decimals = DecimalsOf(formatter);
  const double value = GetDoubleFromWindow(edit, &scale, &decimals);
  CRegEntry<double>* entry = key ? key->GetDoubleEntry(entryId) : nullptr;
  if (!entry) return false;
  // An empty edit reaches the entry's test as 1e308, and the entry decides whether that is
  // allowed. This is why the function has no nullable argument.
  if (silent) return entry->IsInRange(value);
  if (!entry->IsInRange(value))
    return ShowRangeError(edit, errorTextId, entry->GetMin(), entry->GetMax(), formatter, scale, decimals);
  // Asks for the modified mark besides the flag, so a stored value that was shown with
  // leaveModified is not questioned.
  if (IsModified(edit) && !edit->m_bFresh && entry->IsOutsideWarningRange(value))
    return AskAboutWarning(edit, value, entry->GetWarnLow(), entry->GetWarnHigh(), formatter, scale, decimals);
  return true;
}

bool IsEditChangedForKeyID(CWnd* edit, const store::CKeyID<double>& key,
                           const CDialogDistanceValueScalerFormatter& formatter, double* result) {
  const double decimals = DecimalsOf(formatter);
  const double value = GetDoubleFromWindow(edit, &formatter.m_dScale, &decimals);
  *result = value;
  // *result is filled before this test, so the caller has the edit's value even when the answer is
  // false.
  if (!IsModified(edit)) return false;
  // Counts as changed without a comparison: 20 typed for a key of 0 to 10 gives true.
  if (!key.IsValueInRange(value)) return true;
  // The tolerance takes up the rounding error of dividing by the scale. With 2 stored, "2.000" is
  // unchanged and "2.001" is a change.
  return std::fabs(value - key.GetValue(store::LATEST_REVISION)) >= 1e-9;
}

bool StoreEditToRegEntry(CWnd* edit, const char* entryName, const CDialogDistanceValueScalerFormatter& formatter,
                         bool store) {
  const double decimals = DecimalsOf(formatter);
  const double value = GetDoubleFromWindow(edit, &formatter.m_dScale, &decimals);
  if (!IsModified(edit)) return false;
  CRegEntry<double>* entry = FindDoubleEntry(entryName);
  const double current = entry ? entry->GetValue() : 0;
  const bool changed = std::fabs(value - current) >= 1e-9;
  // The result reports the difference, not the write: 1 typed for a name without an entry returns
  // true although nothing is stored.
  if (store && changed && entry) entry->SetValue(value, eLogAlways);
  return changed;
}
