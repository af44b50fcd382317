#pragma once
// How far an arrow key moves the selected point of a 2D excavator profile in its editor: 0.01 m
// a press and a repeat, except that every fifth repeat of a held key moves further, 0.01 m x
// (repeats / 5 + 1): 0.02 m at the fifth, 0.03 m at the tenth. A new press starts again.

class CProfileArrowSteps {
 public:
  static constexpr double kStep = 0.01;  // metres

  // The move for a key-down; repeat: the key was already down (auto-repeat).
  double Next(bool repeat) {
    m_nRepeats = repeat ? m_nRepeats + 1 : 0;
    return m_nRepeats > 0 && m_nRepeats % 5 == 0 ? kStep * (m_nRepeats / 5 + 1) : kStep;
  }
  int GetRepeats() const { return m_nRepeats; }

 private:
  int m_nRepeats = 0;
};
