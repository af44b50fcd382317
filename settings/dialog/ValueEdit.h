#pragma once
// Moving numbers between the edit controls of setup dialogs and the settings: reading and
// writing a value in display units, checking it against hard and warning limits (of a store key,
// a registry entry or given explicitly), asking the operator once before accepting an unusual
// value, reporting invalid input, and telling whether an edit changed a setting.
//
// Values are in internal units (metres for distances); an edit shows value x scale, and a scale
// of 1e308 means no scaling. 1e308 is also the "no value" double: an empty edit, or text that is
// not a number, reads as 1e308. A limit of 1e308 means no limit on that side. The number of
// decimals used for reading and for the range texts is the formatter's maximum number of
// decimals (a formatter without a limit reads and shows the limits unrounded).
//
// The edit functions run on the UI thread; the message boxes are modal.

#include <string>

#include "SharedLib/ui/Edit.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

// ---- Reading and writing an edit -----------------------------------------------------------------

// The window's whole text; empty without a window.
std::string WindowText(const CWnd& window);

// The formatter's decimals as the readers take them: 1e308 (no rounding) for no limit.
double DecimalsOf(const CQM_DoubleFormatter& formatter);

// 1e308 when the window text is empty or not a number; otherwise the number rounded to *decimals
// places (1e308: not rounded) and divided by *scale unless the number or the scale is 1e308.
double GetDoubleFromWindow(CWnd* window, const double* scale, const double* decimals);

// Shows value x *scale (the value alone when the scale is 1e308) as the formatter writes it, with
// the caret at the end, and marks the edit modified unless leaveModified.
void SetDoubleToWindow(CWnd* window, double value, const CQM_DoubleFormatter& formatter, const double* scale,
                       bool leaveModified);

// Result codes of ReadEditValue, and codes of ShowInvalidValueMessage.
enum EEditValueResult {
  eEditValueOk = 0,
  eEditValueBlank = 1,
  eEditValueNotANumber = 2,
  eEditValueOutOfRange = 3,
  eEditValueFieldMessage = 4,  // ShowInvalidValueMessage: the field-name string is the message
  eEditValueInvalid = 5,
};

// Sets *result to 1e308, then reads the edit with the formatter's scale and decimals. 0 with the
// value when it lies within [minimum, maximum]; 0 with 1e308 for an empty (or blank) text that
// is not required; 1 when it is required; 2 when the text is not a number; 3 when the number is
// outside the limits.
int ReadEditValue(CWnd* window, double* result, double minimum, double maximum,
                  const CDialogDistanceValueScalerFormatter& formatter, bool required);

// The operator's message for a result code: 1 "cannot be blank", 2 and 5 "is not valid", 3 "is out
// of range" with the lowest and highest valid values (or "is not valid" without a highest value),
// 4 the field-name string itself. %1 is the field name. Shows the box with the title and
// instruction strings and returns the answer; any other code shows nothing and returns 0.
int ShowInvalidValueMessage(int code, UINT titleId, UINT fieldNameId, UINT instructionId, const std::string& lowest,
                            const std::string& highest);

// ---- Checking an edit -----------------------------------------------------------------------------
// Each returns true when the caller may accept the edit's value. A value outside the hard limits
// shows the "Parameter Value Error" box with errorTextId (%1 the lowest, %2 the highest valid
// value, rounded inward to the formatter's decimals, in display units), gives the edit the focus
// and returns false. A value inside them but outside the warning limits asks the operator once
// per spell of typing (the edit's value-confirmed flag): OK accepts it, Esc gives the edit the
// focus and refuses it. An empty edit is accepted only when nullable. silent: no message box
// and no question, only the answer (an empty edit: nullable; otherwise the hard-limit test).

bool ValidateEditAgainstLimits(CQM_Edit* edit, UINT errorTextId, const double* warnLow, const double* warnHigh,
                               const double* minimum, const double* maximum,
                               const CDialogDistanceValueScalerFormatter& formatter, bool nullable, bool silent);

// The key's min and max, and its minwarning and maxwarning, each replaced by the hard limit on
// the same side when it is 1e308.
bool ValidateEditAgainstKeyID(CQM_Edit* edit, UINT errorTextId, const store::CKeyID<double>& key,
                              const CDialogDistanceValueScalerFormatter& formatter, bool nullable, bool silent);

// The limits of the double entry of that name found anywhere in the program's registry tree (an
// entry declared without limits has none); false, without a message, when there is no such entry.
bool ValidateEditAgainstRegEntryName(CQM_Edit* edit, UINT errorTextId, const char* entryName,
                                     const CDialogDistanceValueScalerFormatter& formatter, bool nullable,
                                     bool silent);

// Against the key's double entry, with the entry's own range and warning tests (which decide what
// 1e308 means). The warning is asked only when the edit is marked modified. False when the key has
// no double entry of that name (logged by the key).
bool ValidateEditAgainstRegEntry(CQM_Edit* edit, UINT errorTextId, CKelvorRegKey* key, const CRegEntryID& entry,
                                 const CDialogDistanceValueScalerFormatter& formatter, bool silent);

// ---- Telling whether an edit changed a setting ---------------------------------------------------

// Stores the edit's value (internal units) in *result. False when the edit is not marked
// modified; true when the value is outside the key's range; otherwise true when it differs from
// the key's latest value by 1e-9 or more. Writes nothing.
bool IsEditChangedForKeyID(CWnd* edit, const store::CKeyID<double>& key,
                           const CDialogDistanceValueScalerFormatter& formatter, double* result);

// When the edit is marked modified, compares its value with the double entry of that name in the
// program's registry tree (a missing entry counts as 0): changed when they differ by 1e-9 or more.
// With store set, writes a changed value to the entry (its range check and log line apply).
// Returns changed.
bool StoreEditToRegEntry(CWnd* edit, const char* entryName, const CDialogDistanceValueScalerFormatter& formatter,
                         bool store);
