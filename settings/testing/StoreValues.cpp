#include "settings/testing/StoreValues.h"

#include <iomanip>
#include <sstream>
#include <type_traits>

#include "settings/AppSettings.h"

namespace {

template <class T>
std::string ValueText(const store::CKeyIDBase& base) {
  const store::CKeyID<T> key(base);
  const T value = key.GetValue();
  if (value == key.GetDefault()) return "the default";
  std::ostringstream text;
  text << std::setprecision(17);
  if constexpr (std::is_same_v<T, std::string>) {
    text << '"' << value << '"';
  } else if constexpr (std::is_same_v<T, C3DCoord>) {
    text << value.x << ',' << value.y << ',' << value.z;
  } else {
    text << value;
  }
  return text.str();
}

// Sets the key to the value that ValueText described.
template <class T>
void RestoreValue(const store::CKeyIDBase& base, const std::string& text) {
  const store::CKeyID<T> key(base);
  if (ValueText<T>(base) == text) return;
  if (text == "the default") {
    key.SetToDefault(nullptr);
    return;
  }
  T value{};
  if constexpr (std::is_same_v<T, std::string>) {
    value = text.substr(1, text.size() - 2);
  } else if constexpr (std::is_same_v<T, C3DCoord>) {
    char comma;
    std::istringstream(text) >> value.x >> comma >> value.y >> comma >> value.z;
  } else {
    std::istringstream(text) >> value;
  }
  key.SetValue(value, nullptr);
}

}  // namespace

std::string StoreValueText(const store::CKeyIDBase& key) {
  switch (key.GetType()) {
    case store::kTypeInt: return ValueText<int>(key);
    case store::kTypeDouble: return ValueText<double>(key);
    case store::kTypeString: return ValueText<std::string>(key);
    case store::kTypeCoord: return ValueText<C3DCoord>(key);
    default: return "of type " + std::to_string(key.GetType());
  }
}

CStoreValuesForTest::CStoreValuesForTest() {
  for (const store::CKeyIDBase& key : store::GetAppSettings().FindKeys("*")) {
    const size_t index = static_cast<size_t>(key.GetIndex());
    if (index >= m_values.size()) m_values.resize(index + 1);
    m_values[index] = StoreValueText(key);
  }
}

CStoreValuesForTest::~CStoreValuesForTest() {
  for (const store::CKeyIDBase& key : store::GetAppSettings().FindKeys("*")) {
    const size_t index = static_cast<size_t>(key.GetIndex());
    const std::string& was = index < m_values.size() && !m_values[index].empty() ? m_values[index] : "the default";
    switch (key.GetType()) {
      case store::kTypeInt: RestoreValue<int>(key, was); break;
      case store::kTypeDouble: RestoreValue<double>(key, was); break;
      case store::kTypeString: RestoreValue<std::string>(key, was); break;
      case store::kTypeCoord: RestoreValue<C3DCoord>(key, was); break;
      default: break;
    }
  }
}
