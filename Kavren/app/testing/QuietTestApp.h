#pragma once
// What the paving program's start-up tests share: a system clock that stands still, and the
// application with its settings store in the test's hands, every box answered OK and no internal
// error box.

#include <string>

#include "Kavren/app/KavrenApp.h"
#include "settings/AppSettings.h"

namespace kavren::testing {

class CFixedClock final : public CSystemClock {
 public:
  void GetUtc(SYSTEMTIME* time) override { *time = m_now; }
  bool SetUtc(const SYSTEMTIME& time) override {
    m_now = time;
    return true;
  }
  SYSTEMTIME m_now{2026, 3, 0, 12, 9, 0, 0, 0};
};

class CQuietTestApp final : public CKavrenApp {
 public:
  explicit CQuietTestApp(store::CAppSettings& settings) : m_settings(settings) {}
  store::CAppSettings& GetSettingsStore() override { return m_settings; }

 protected:
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
  void ShowInternalErrorBox() override {}
  CSystemClock& GetSystemClock() override { return m_clock; }

 private:
  store::CAppSettings& m_settings;
  CFixedClock m_clock;
};

}  // namespace kavren::testing
