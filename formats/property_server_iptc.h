// The descriptive texts of a picture (headline, caption, keywords, credits,
// places, the photo service's id...), which a file keeps twice: in its IPTC
// records (kind 3) and in its XMP packet (kind 6). Each property reads XMP
// first and IPTC second, and writes both. The image sinks, the description
// sheet, the batch jobs and the photo service use it. A short-lived object of
// one thread; it shares the entries' blobs with the image they came from and
// never changes a shared blob. The XMP Toolkit must have been started.
#pragma once

#include <string>

#include "formats/xmp_packet.h"
#include "imaging/meta_data.h"

namespace QV {
class Image;
}

class CPropertyServerIPTC {
public:
    // Counted copies of both entries (either may be without blob); the XMP
    // entry is parsed.
    explicit CPropertyServerIPTC(const QV::MetaData& iptc, const QV::MetaData& xmp = QV::MetaData(QV::MetaDataXmp));
    // The same over the image's entries of kind 3 and 6.
    explicit CPropertyServerIPTC(const QV::Image& image);
    virtual ~CPropertyServerIPTC() = default;

    // The texts. A getter reads XMP and, when XMP does not hold the property
    // in the form it expects or holds an array without items, the IPTC
    // dataset (every value joined with "; "); empty when neither has it. A setter writes XMP (throwing
    // QV::Platform::XMP_Error when XMP holds the property in another form),
    // then replaces the IPTC dataset; an empty text only removes it there.
    std::wstring GetFlickrId() const;
    std::wstring GetTransmissionReference() const;
    std::wstring GetCountry() const;
    std::wstring GetState() const;
    std::wstring GetCity() const;
    std::wstring GetDateCreated() const;
    std::wstring GetTitle() const;
    std::wstring GetSupplementalCategory() const;
    std::wstring GetCategory() const;
    std::wstring GetRights() const;
    std::wstring GetSource() const;
    std::wstring GetCredit() const;
    std::wstring GetAuthorsPosition() const;
    std::wstring GetCreator() const;
    std::wstring GetInstructions() const;
    std::wstring GetCaptionWriter() const;
    std::wstring GetDescription() const;
    std::wstring GetSubject() const;
    std::wstring GetHeadline() const;

    void SetFlickrId(const std::wstring& text);
    void SetTransmissionReference(const std::wstring& text);
    void SetCountry(const std::wstring& text);
    void SetState(const std::wstring& text);
    void SetCity(const std::wstring& text);
    void SetDateCreated(const std::wstring& text);
    void SetTitle(const std::wstring& text);
    void SetSupplementalCategory(const std::wstring& text);
    void SetCategory(const std::wstring& text);
    void SetRights(const std::wstring& text);
    void SetSource(const std::wstring& text);
    void SetCredit(const std::wstring& text);
    void SetAuthorsPosition(const std::wstring& text);
    void SetCreator(const std::wstring& text);
    void SetInstructions(const std::wstring& text);
    void SetCaptionWriter(const std::wstring& text);
    void SetDescription(const std::wstring& text);
    void SetSubject(const std::wstring& text);
    void SetHeadline(const std::wstring& text);

    // Writes every property that the IPTC entry holds and the XMP packet does
    // not into the packet, for formats that keep XMP alone (PNG). A property
    // the packet holds in another form stays as it is.
    void CopyIptcIntoXmp();
    // The other way, for a file whose IPTC records a format without them
    // (PNG) left behind: every property the packet holds and the IPTC entry
    // does not is appended to the entry (a date in IPTC's form, CCYYMMDD).
    void CopyXmpIntoIptc();

    // A new reference to the IPTC entry.
    QV::MetaData GetIptcMetaData() const { return m_iptc; }
    // The packet serialised into a new entry (a damaged packet as it was).
    QV::MetaData GetXmpMetaData() const { return m_xmp.Serialize(); }
    // Stores the XMP entry, then the IPTC entry (also one without blob) into
    // the image, and refreshes its Title, Tags, Description, Flickr and
    // ObjectName from the headline, subject, description, Flickr id and title.
    // The image's flags stay as they are.
    void CopyToImage(QV::Image& image) const;

    // Every value of the application record's dataset `dataset`, from the
    // thread's ANSI code page, joined with "; ". Values after a damaged dataset
    // are not read. True when the text is not empty.
    bool GetIptcText(int dataset, std::wstring& text) const;
    // DeleteIptcDataset, then AppendIptcDataset; an empty text only deletes.
    void SetIptcText(const std::wstring& text, int dataset);
    // Removes every dataset 2:dataset; the data after it moves down and the
    // freed bytes at the end become 0. A damaged tail is cut off and the
    // well-formed datasets before it stay; when none stay the entry keeps no
    // blob. False when there is no blob (left).
    bool DeleteIptcDataset(int dataset);
    // Appends the text after the last well-formed dataset, followed by one 0
    // byte: keywords (25) and supplemental categories (20) as one dataset per
    // item split at ';' and ',' and trimmed, any other dataset as one value.
    // Throws std::bad_alloc when the blob cannot grow.
    bool AppendIptcDataset(int dataset, const std::wstring& text);

private:
    // By the row of the property table, in the order of the getters.
    std::wstring Get(int row) const;
    void Set(int row, const std::wstring& text);
    void SetXmp(int row, const std::wstring& text);

    QV::MetaData m_iptc;
    XmpPacket m_xmp;
};
