/*
 * Lays the stored addresses over the built-in defaults and keeps one guarded copy for the whole
 * process. Load only returns what it read; GetProductAddresses sees it after a call of
 * SetProductAddresses.
 */
#include "base/product_addresses.h"

#include "base/application.h"
#include "base/guarded_value.h"
#include "base/property_archive_registry.h"

namespace QV {
namespace {

GuardedValue<ProductAddresses> g_addresses;

void ReadAddress(IPropertyArchive& archive, std::wstring_view name, std::wstring& address)
{
    // The value is read into a separate string so that an empty stored text cannot wipe out the
    // address already there.
    std::wstring value;
    if (archive.ReadString(name, value) && !value.empty())
        address = value;
}

} // namespace

void ProductAddresses::Read(IPropertyArchive& archive)
{
    if (!archive.StartReadSection(L"Addresses"))
        return;
    ReadAddress(archive, L"HomePage", HomePage);
    ReadAddress(archive, L"SupportAddress", Support);
    archive.EndReadSection();
}

ProductAddresses ProductAddresses::Load()
{
    ProductAddresses addresses;
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (archive.IsOpen())
        addresses.Read(archive);
    return addresses;
}

void SetProductAddresses(const ProductAddresses& addresses)
{
    g_addresses.Set(addresses);
}

ProductAddresses GetProductAddresses()
{
    return g_addresses.Get();
}

} // namespace QV
