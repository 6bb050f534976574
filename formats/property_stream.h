// The receiver of grouped properties: a property list that is told, section by
// section, each property's name, title, description and value text. The EXIF
// property server streams to it; the description sheet's EXIF page implements
// it. Every operation answers true to go on.
#pragma once

#include <string>

namespace QV {

class IPropertyStream {
public:
    virtual bool StartSection(const std::wstring& name) = 0;
    virtual bool Property(const std::wstring& name, const std::wstring& title, const std::wstring& description,
                          const std::wstring& value, bool flag) = 0;
    virtual bool EndSection() = 0;

protected:
    ~IPropertyStream() = default;
};

} // namespace QV
