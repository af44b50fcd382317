#pragma once
// A slider bound to one numeric setting. The slider's positions 0..n stand for the key's values
// from its minimum in steps of `scale` key units, so the key's limits are the slider's ends and a
// value outside them cannot be reached. The entry either writes the key on every move (write
// mode 0) or only when the dialog applies (write mode 1); a callback hears the key value at
// initialisation and after every move, and again with the initial value when the dialog is
// cancelled, so whatever follows the slider (a valve driven at the value) comes back to where it
// was. UI thread only.

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"
#include "SharedLib/ui/entries/Entry.h"
#include "host/mfc/Wnd.h"
#include "settings/KeyID.h"

namespace UI {

// A slider control that hands every position change to its scroll target.
class CForwardingSliderControl : public CModifiedSliderCtrl {
 public:
  class CScrollTarget {
   public:
    virtual void OnSliderScroll(UINT scrollCode, int position) = 0;

   protected:
    ~CScrollTarget() = default;
  };

  void SetScrollTarget(CScrollTarget* target) { m_pTarget = target; }
  void OnPositionChanged(UINT scrollCode, int position) override {
    if (m_pTarget) m_pTarget->OnSliderScroll(scrollCode, position);
  }

 private:
  CScrollTarget* m_pTarget = nullptr;
};

// T is int or double (the key's type).
template <class T>
class CSliderControlEntry : public CEntry, public CForwardingSliderControl::CScrollTarget {
 public:
  enum EWriteMode { eWriteOnMove = 0, eWriteOnApply = 1 };
  using Callback = std::function<void(T)>;

  // changed: told when the dialog applied a changed value, may be null.
  CSliderControlEntry(int controlId, const store::CKeyID<T>& key, EWriteMode writeMode, T scale, Callback callback = {},
                      std::shared_ptr<CSomethingChanged> changed = nullptr)
      : CEntry(std::move(changed)),
        m_nControlId(controlId),
        m_key(key),
        m_eWriteMode(writeMode),
        m_scale(scale),
        m_callback(std::move(callback)) {}

  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, m_nControlId, m_slider);
    m_slider.SetScrollTarget(this);
  }

  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    const store::CKeyAttributes attributes = m_key.GetAttributes();
    m_minimum = static_cast<T>(attributes.min);
    m_maximum = static_cast<T>(attributes.max);
    const T value = m_key.GetValue();
    if (m_slider.m_hWnd) {
      m_slider.SetRange(0, Positions(m_maximum - m_minimum));
      m_slider.SetPos(static_cast<int>(std::trunc(static_cast<double>(value - m_minimum) / m_scale + 0.5)));
    }
    m_value = ValueAt(m_slider.m_hWnd ? m_slider.GetPos() : 0);
    m_initial = m_value;
    if (m_callback) m_callback(m_value);
  }

  void OnSliderScroll(UINT /*scrollCode*/, int /*position*/) override {
    m_value = ValueAt(m_slider.GetPos());
    if (m_eWriteMode == eWriteOnMove) m_key.SetValue(m_value, nullptr);
    if (m_callback) m_callback(m_value);
  }

  bool HasChanged() override { return m_value != m_initial; }
  void Apply() override {
    if (m_eWriteMode == eWriteOnApply && HasChanged()) m_key.SetValue(m_value, nullptr);
  }
  void Discard() override {
    if (m_eWriteMode == eWriteOnMove) m_key.SetValue(m_initial, nullptr);
    m_value = m_initial;
    if (m_callback) m_callback(m_initial);
  }

  // Moves the slider as the operator would, with the scroll handling that follows a move.
  void SetPosition(int position) {
    if (!m_slider.m_hWnd) return;
    m_slider.SetPos(position);
    OnSliderScroll(0, m_slider.GetPos());
  }
  int GetPosition() const { return m_slider.m_hWnd ? m_slider.GetPos() : 0; }
  T GetValue() const { return m_value; }
  T GetMinimum() const { return m_minimum; }
  T GetMaximum() const { return m_maximum; }
  T GetScale() const { return m_scale; }
  CForwardingSliderControl& GetSlider() { return m_slider; }

 private:
  // The position count of a key range: integer division for integer keys.
  int Positions(T range) const {
    if constexpr (std::is_integral_v<T>)
      return static_cast<int>(range / m_scale);
    else
      return static_cast<int>(std::floor(range / m_scale + 1e-9));
  }
  T ValueAt(int position) const { return static_cast<T>(m_minimum + position * m_scale); }

  int m_nControlId;
  store::CKeyID<T> m_key;
  EWriteMode m_eWriteMode;
  T m_scale;
  Callback m_callback;
  T m_minimum{};
  T m_maximum{};
  T m_value{};
  T m_initial{};
  CForwardingSliderControl m_slider;
};

}  // namespace UI
