#pragma once
// The fixed texts the slope formatter shows. They are string resources of the program (20005
// "N/A", 20271 "Level"); until the resource loader exists they are the English texts, and this
// is the one place to load them from the selected language instead.

#include <string>

namespace formatter_texts {

std::string NotAvailable();
std::string Level();

}  // namespace formatter_texts
