/*
 * Supplies the fixed words that slope texts show instead of numbers.
 */
#include "SharedLib/format/FormatterTexts.h"

namespace formatter_texts {

std::string NotAvailable() { return "N/A"; }
std::string Level() { return "Level"; }

}  // namespace formatter_texts
