#pragma once
// The software identification of a K7W3 machine controller, as the controller reports it: the
// text of its J1939 software identification (fields each ended by '*') and the options the grade
// program reads from it. A field "NAME=VALUE" gives the option NAME the value VALUE; a name given
// twice keeps its first value. Published on the bus when the controller answers, and kept by the
// latest-message store.

#include <string>

class CK7W3SoftwareID {
 public:
  explicit CK7W3SoftwareID(std::string text);

  const std::string& GetText() const { return m_strText; }
  // The option's value; empty when the text does not give the option.
  std::string GetOption(const std::string& name) const;
  // The controller shows the grade program's grade control screens: option "GP_UI" is "1".
  bool IsGP_UI() const { return m_bGP_UI; }

 private:
  std::string m_strText;
  bool m_bGP_UI;
};
