// The descriptive texts of a picture as its IPTC entry (kind 3) holds them:
// reading a dataset's text, deleting datasets and appending new ones. A
// short-lived object of one thread; it shares the entry's blob with the image
// it came from and never changes a shared blob.
#pragma once

#include <string>

#include "imaging/meta_data.h"

class CPropertyServerIPTC {
public:
    // A counted copy of the entry; an entry without blob is an empty sequence.
    explicit CPropertyServerIPTC(const QV::MetaData& iptc);
    virtual ~CPropertyServerIPTC() = default;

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

    // A new reference to the IPTC entry.
    QV::MetaData GetIptcMetaData() const { return m_iptc; }

private:
    QV::MetaData m_iptc;
};
