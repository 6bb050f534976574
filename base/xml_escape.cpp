#include "base/xml_escape.h"

namespace QV {

std::wstring XmlEscape(std::wstring_view text)
{
    std::wstring escaped;
    escaped.reserve(text.size() * 6 + 10);
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'"':
            escaped += L"&quot;";
            break;
        case L'\t':
        case L'\n':
        case L'\r':
        case L'\'':
            escaped += L"&#" + std::to_wstring(static_cast<int>(c)) + L";";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

} // namespace QV
