// Settings key texts through store::SetKeyFromText, as the settings load reads them from the
// registry: the input is name, zero byte, text, zero byte, name, ... and every pair is set inside
// one change set that is then committed. The store starts with one key of each type (named
// "Machine.Int" and so on), so that texts meet keys that exist, with their own limits and type.
// Afterwards every key that was set must hold a value of its own type, inside its limits (or be
// its null or its default), and its text must read back into a fresh store as the same text.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "settings/KeyID.h"
#include "settings/KeyText.h"

namespace {

using namespace store;

void AddKnownKeys(CAppSettings& settings) {
  CKeyID<int>().Initialise(settings, "Machine.Int", MakeIntegerKeyAttributes(5, 0, 10));
  CKeyID<double>().Initialise(settings, "Machine.Double", MakeKeyAttributes(1.5, -2, 2, -1, 1));
  CKeyID<double>().Initialise(settings, "Machine.Nullable", MakeKeyAttributes(kNoValue, 0, 100, kNoValue, kNoValue));
  CKeyID<std::string>().Initialise(settings, "Machine.String", MakeTextKeyAttributes("plain"));
  CKeyID<C3DCoord>().Initialise(settings, "Machine.Coord", MakeTextKeyAttributes("1,2,3"));
}

std::vector<std::string> Fields(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    const size_t zero = all.find('\0', start);
    fields.emplace_back(all.substr(start, zero == std::string_view::npos ? std::string_view::npos : zero - start));
    if (zero == std::string_view::npos) return fields;
    start = zero + 1;
  }
}

template <class T>
void CheckNumber(const CKeyIDBase& base) {
  const CKeyID<T> key(base);
  const T value = key.GetValue();
  const CKeyAttributes a = key.GetAttributes();
  const bool isNull = std::is_same_v<T, int> ? value == kNullInt : value == kNoValue;
  if (isNull ? !a.nullable && !(value == key.GetDefault()) : !key.IsValueInRange(value) && !(value == key.GetDefault()))
    std::abort();
}

// The entry's committed value is of the entry's type, inside its limits.
void CheckValue(CAppSettings& settings, const CKeyIDBase& key) {
  const KeyValue value = settings.ReadValue(key.GetIndex(), LATEST_REVISION);
  if (value.index() + 1 != key.GetType()) std::abort();
  if (key.GetType() == kTypeInt) CheckNumber<int>(key);
  if (key.GetType() == kTypeDouble) CheckNumber<double>(key);
}

// The key's text, read into a fresh store, gives the same text.
void CheckRoundTrip(const std::string& name, const CKeyIDBase& key) {
  const std::string text = FormatKeyText(key, LATEST_REVISION);
  CAppSettings fresh;
  if (!SetKeyFromText(fresh, name, text, nullptr)) std::abort();
  const LONG index = fresh.FindEntry(name.c_str(), 0);
  if (index < 0 || FormatKeyText(CKeyIDBase(index, &fresh), LATEST_REVISION) != text) std::abort();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // Texts as the settings save writes them, from keys of every type.
  CAppSettings settings;
  AddKnownKeys(settings);
  CKeyID<std::string> text;
  text.Initialise(settings, "Display.Name", MakeTextKeyAttributes("x"));
  text.SetValue("it's <a> & \"b\"", nullptr);
  CKeyID<double> nullable;
  nullable.Initialise(settings, "Operation.Offset",
                      MakeKeyAttributes(kNoValue, kNoValue, kNoValue, kNoValue, kNoValue));
  std::string all;
  for (const CKeyIDBase& key : settings.FindKeys("*")) {
    const std::string record = key.GetName() + std::string(1, '\0') + FormatKeyText(key, LATEST_REVISION);
    seeds.Add(key.GetName(), record);
    all += record + std::string(1, '\0');
  }
  seeds.Add("all-keys", all);
  seeds.Add("old-form", std::string("Machine.Old\0 __type__='int' __value__='3'", 42));
  seeds.Add("stored-default-of-known-key",
            std::string("Machine.Int\0 min='0' max='10' defaultnum='4' type='int' value='4'", 66));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> fields = Fields(data, size);
  CAppSettings settings;
  AddKnownKeys(settings);
  std::vector<std::string> names;
  {
    CChangeSet changes;
    for (size_t i = 0; i + 1 < fields.size(); i += 2)
      if (SetKeyFromText(settings, fields[i], fields[i + 1], &changes)) names.push_back(fields[i]);
    changes.Commit();
  }
  for (const std::string& name : names) {
    // A text of a type the store does not know sets nothing.
    const LONG index = settings.FindEntry(name.c_str(), 0);
    if (index < 0) continue;
    const CKeyIDBase key(index, &settings);
    CheckValue(settings, key);
    CheckRoundTrip(name, key);
  }
  return 0;
}
