// The written gallery's address policy with the wizard's three answers as
// plain fields, for tests of the policy and of the pages written with it.
#pragma once

#include <string>
#include <vector>

#include "web/gallery_address_policy.h"

namespace QV::Test {

class TestGalleryPolicy : public CAddressPolicyGallery {
public:
    using CAddressPolicyGallery::CAddressPolicyGallery;

    std::vector<std::wstring> relativePath{L"Photos"};
    bool recurse = true;
    bool selectedOnly = false;

protected:
    const std::vector<std::wstring>& RelativeFolderPath() const override { return relativePath; }
    bool Recurse() const override { return recurse; }
    bool SelectedOnly() const override { return selectedOnly; }
};

} // namespace QV::Test
