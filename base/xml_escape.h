// Text made safe inside XML and HTML that the web-gallery generator writes.
#pragma once

#include <string>
#include <string_view>

namespace QV {

// '&', '<', '>' and '"' become entities; tab, line feed, carriage return and the
// apostrophe become numeric references ("&#9;", "&#10;", "&#13;", "&#39;").
std::wstring XmlEscape(std::wstring_view text);
// XmlEscape, and '{' as "&#123;": a text put into a gallery page before the
// page's "{{...}}" tokens are replaced (a folder named "{{Date}}") stays text.
std::wstring PageTextEscape(std::wstring_view text);

} // namespace QV
