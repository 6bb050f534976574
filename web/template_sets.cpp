#include "web/template_sets.h"

namespace QV {

std::vector<std::wstring> GetTemplateSetNames(TemplateSetList) { return {}; }

} // namespace QV
