// The gallery generator's template sets as the web options show them: the
// names of its page templates and of its style sheets, each list in the
// generator's own order (a stored selection is a position in it). The
// generator is not built yet, so both lists are empty.
#pragma once

#include <string>
#include <vector>

namespace QV {

enum class TemplateSetList { Templates, StyleSheets };

std::vector<std::wstring> GetTemplateSetNames(TemplateSetList list);

} // namespace QV
