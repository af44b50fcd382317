#pragma once
// Report templates: text files named "<name>.rpt", or "<name>.<language>.rpt" for one language,
// looked for beside the loaded design, on the storage card and in the internal disk's Templates
// folder, in that order, the language's own file first in each folder.

#include <string>

// loadedFile: the Navigation section's LoadedFile (the design in use; empty when none);
// languageName: the loaded language's short name (empty for none). The text of the first
// template found, without a UTF-8 byte-order mark and with single line feeds; empty when none.
std::string FindReportTemplate(const std::string& name, const std::string& languageName,
                               const std::string& loadedFile);
