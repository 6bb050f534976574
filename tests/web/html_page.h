// Reads a generated page with libxml2's HTML parser, as a browser reads it,
// and collects what the parser complained of, the addresses the page links
// (href and src, with their entities decoded) and its texts.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"

namespace QV::Test {

struct ParsedPage {
    std::vector<std::string> errors;
    std::vector<std::wstring> links;
    // Every text node, without blanks at either end; empty ones left out.
    std::vector<std::wstring> texts;
    // The names of the elements, in document order.
    std::vector<std::string> elements;

    bool HasText(const std::wstring& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    bool HasElement(const std::string& name) const
    {
        return std::find(elements.begin(), elements.end(), name) != elements.end();
    }
};

namespace Detail {

inline void CollectError(void* context, xmlErrorPtr error)
{
    auto* errors = static_cast<std::vector<std::string>*>(context);
    errors->push_back(std::to_string(error->line) + ": " + (error->message != nullptr ? error->message : "?"));
}

inline void Walk(xmlNodePtr node, ParsedPage& page)
{
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            page.elements.emplace_back(reinterpret_cast<const char*>(node->name));
            for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
                const std::string name = reinterpret_cast<const char*>(attribute->name);
                if (name != "href" && name != "src")
                    continue;
                xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
                page.links.push_back(Platform::Utf8ToWide(value != nullptr ? reinterpret_cast<const char*>(value) : ""));
                xmlFree(value);
            }
        } else if (node->type == XML_TEXT_NODE && node->content != nullptr) {
            const std::wstring text = Platform::Utf8ToWide(reinterpret_cast<const char*>(node->content));
            const std::wstring_view trimmed = Platform::TrimWhiteSpace(text);
            if (!trimmed.empty())
                page.texts.emplace_back(trimmed);
        }
        Walk(node->children, page);
    }
}

} // namespace Detail

inline ParsedPage ParseHtml(const std::wstring& text)
{
    ParsedPage page;
    const std::string utf8 = Platform::WideToUtf8(text);
    xmlSetStructuredErrorFunc(&page.errors, Detail::CollectError);
    const htmlDocPtr document = htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "page.html", "UTF-8",
                                               HTML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (document == nullptr) {
        page.errors.emplace_back("no document");
        return page;
    }
    Detail::Walk(xmlDocGetRootElement(document), page);
    xmlFreeDoc(document);
    return page;
}

} // namespace QV::Test
