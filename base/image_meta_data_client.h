// The receiver of image property ids with their display names: option pages and
// dialogs implement it to list the properties a user may choose for annotations
// and detail columns (Application::EnumProperties feeds it).
#pragma once

#include <string>

namespace QV {

class IImageMetaDataClient {
public:
    virtual bool AddProperty(int id, const std::wstring& name) = 0;

protected:
    ~IImageMetaDataClient() = default;
};

} // namespace QV
