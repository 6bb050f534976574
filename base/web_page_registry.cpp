/*
 * Keeps the factories in a map by page name and hands out pointers into that map.
 */
#include "base/web_page_registry.h"

#include <utility>

namespace QV {

void WebPageRegistry::Register(const std::wstring& pageName, Factory factory)
{
    m_factories.insert_or_assign(pageName, std::move(factory));
}

const WebPageRegistry::Factory* WebPageRegistry::Find(const std::wstring& pageName) const
{
    auto it = m_factories.find(pageName);
    // Registering the name again replaces the factory behind this pointer.
    return it == m_factories.end() ? nullptr : &it->second;
}

} // namespace QV
