// The read-only lists of the image description sheet, apart from their
// windows: every IPTC dataset, every XMP node and every EXIF tag of an image's
// metadata entries, as categories and rows handed to a receiver. The sheet's
// IPTC, XMP and EXIF pages hand them to their property lists.
#pragma once

#include <map>
#include <string>

#include "formats/property_stream.h"
#include "imaging/meta_data.h"

// Where the rows go, in list order.
class IDescriptionRows {
public:
    virtual void AddCategory(const std::wstring& name) = 0;
    virtual void AddRow(const std::wstring& name, const std::wstring& value) = 0;

protected:
    ~IDescriptionRows() = default;
};

// The category "IPTC", then one row per dataset of the entry (kind 3) with a
// value: its display name and its value text. The walk ends at the entry's
// end, at a byte that is no dataset marker, and at a dataset whose header or
// value runs past the entry (the rows before it stay).
void ListIptcRecords(const QV::MetaData& iptc, IDescriptionRows& rows);

// Every node of the entry's packet (kind 6) in the toolkit's order: a schema
// is a category named by its namespace; an alternative text shows its
// default-language item and that item's language in parentheses; an array
// its items joined by "; ", except in the camera-raw saved settings, whose
// items are listed one by one; anything else its value as it is. An entry
// that is no packet lists nothing; an error of the toolkit while listing
// ends the list with the rows listed so far.
void ListXmpNodes(const QV::MetaData& xmp, IDescriptionRows& rows);

// Receives the EXIF server's enumeration for the EXIF page: a section becomes
// a category when its first property arrives (so an empty section shows
// none), each property a row named by its title, and the title's description
// is kept for the label under the list (a later equal title replaces it).
class DescriptionPropertyAdapter : public QV::IPropertyStream {
public:
    DescriptionPropertyAdapter(IDescriptionRows& rows, std::map<std::wstring, std::wstring>& descriptions)
        : m_rows(rows), m_descriptions(descriptions)
    {
    }

    bool StartSection(const std::wstring& name) override;
    bool Property(const std::wstring& name, const std::wstring& title, const std::wstring& description,
                  const std::wstring& value, bool flag) override;
    bool EndSection() override { return true; }

private:
    IDescriptionRows& m_rows;
    std::map<std::wstring, std::wstring>& m_descriptions;
    std::wstring m_category;
    bool m_categoryAdded = false;
};

// The entry (kind 4) through the EXIF server into the rows and the map of
// descriptions.
void ListExifTags(const QV::MetaData& exif, IDescriptionRows& rows, std::map<std::wstring, std::wstring>& descriptions);
