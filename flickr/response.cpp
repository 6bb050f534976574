/*
 * Collects the fields of a service answer from the parser's events and builds image and page
 * addresses out of them. A start tag copies the attributes it knows and can set m_textState, which
 * tells OnCharacterData the field to append to until an end tag sets it back to none. Each
 * OnStartElement override finishes with ReadStatus, so the status is picked up whatever the type
 * of answer. Since texts are appended and lists grow, an object serves one parse; a second would
 * add to the first.
 */
#include "flickr/response.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>

#include "flickr/flickr_params.h"
#include "flickr/flickr_service_settings.h"
#include "platform/text.h"

namespace {

// Which element's text is being collected.
enum TextState {
    // Zero, as m_textState is an int that starts at 0 in the header, where this enum is not
    // visible.
    kNoText = 0,
    kDescription = 1,
    kTag = 2,
    kFrob = 3,
    kToken = 4,
    kPerms = 5,
    kUser = 6,
    kUserName = 7,
    kBandwidth = 8,
    kFileSize = 9,
    kPhotoId = 10,
    kTitle = 11,
    kTicketId = 12,
    kUrl = 13,
};

// Folds only A to Z of name, so expected has to be given in lower case: "RSP" matches "rsp", but
// an expected "Stat" would match nothing.
bool NameIs(std::string_view name, std::string_view expected)
{
    if (name.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i])
            return false;
    }
    return true;
}

std::wstring Wide(std::string_view text) { return QV::Platform::Utf8ToWide(text); }

// The value's leading decimal number, as the C library's atoi reads it, but
// held to the range of an int instead of overflowing.
int LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // Holding the value at 2147483648, one above INT_MAX, keeps the next multiplication within 64
    // bits and still lets a minus reach INT_MIN. "99999999999" stays at 2147483648 from its tenth
    // digit on and ends as 2147483647, or with a minus as -2147483648.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1);
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Calls `take` (name, value) for every attribute.
template <class Take>
void ForEachAttribute(XmlAttributes attributes, Take take)
{
    for (XmlAttributes a = attributes; a != nullptr && a[0] != nullptr; a += 2)
        take(std::string_view(a[0]), std::string_view(a[1]));
}

// Where the value of an attribute of that name goes.
template <class T>
struct AttributeTarget {
    std::string_view name;
    T* target;
};

// Texts as they are; numbers as their leading decimal number.
void Store(std::wstring& target, std::string_view value) { target = Wide(value); }
void Store(int& target, std::string_view value) { target = LeadingNumber(value); }

// One call serves targets of one type, so an element with both texts and numbers needs two calls.
// A target whose attribute is absent keeps the value it had.
template <class T>
void ReadAttributes(XmlAttributes attributes, std::initializer_list<AttributeTarget<T>> targets)
{
    // Capturing the list copies no elements; they live until the caller's full expression ends,
    // which is after this loop has run.
    ForEachAttribute(attributes, [targets](std::string_view attribute, std::string_view value) {
        for (const AttributeTarget<T>& target : targets)
            if (NameIs(attribute, target.name))
                Store(*target.target, value);
    });
}

bool IsNumber(const std::wstring& text)
{
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

} // namespace

void Response::OnStartElement(std::string_view name, XmlAttributes attributes) { ReadStatus(name, attributes); }

// A nested element's end tag stops the collecting too: if a title holds "a", then an inner element
// with "b", then "c", the text gathered is "ab".
void Response::OnEndElement(std::string_view) { m_textState = kNoText; }

void Response::OnCharacterData(std::string_view) {}

void Response::ReadStatus(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "rsp")) {
        rspSeen = true;
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "stat"))
                ok = NameIs(value, "ok");
        });
    } else if (NameIs(name, "err")) {
        ReadAttributes<int>(attributes, {{"code", &code}});
        ReadAttributes<std::wstring>(attributes, {{"msg", &message}});
    }
}

void FrobResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "frob"))
        m_textState = kFrob;
    ReadStatus(name, attributes);
}

void FrobResponse::OnCharacterData(std::string_view text)
{
    if (m_textState == kFrob)
        frob += Wide(text);
}

void TokenResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "token")) {
        m_textState = kToken;
    } else if (NameIs(name, "perms")) {
        m_textState = kPerms;
    } else if (NameIs(name, "user")) {
        m_textState = kUser;
        ReadAttributes<std::wstring>(attributes, {{"nsid", &nsid}, {"username", &username}, {"fullname", &fullname}});
    }
    ReadStatus(name, attributes);
}

void TokenResponse::OnCharacterData(std::string_view text)
{
    if (m_textState == kToken)
        token += Wide(text);
    else if (m_textState == kPerms)
        perms += Wide(text);
}

void UploadStatusResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "username")) {
        m_textState = kUserName;
    } else if (NameIs(name, "bandwidth")) {
        m_textState = kBandwidth;
        // Both are held to the int range by LeadingNumber, so a value of 3000000000 is stored as
        // 2147483647.
        ReadAttributes<int>(attributes, {{"used", &bandwidthUsed}, {"max", &bandwidthMax}});
    } else if (NameIs(name, "filesize")) {
        m_textState = kFileSize;
        ReadAttributes<int>(attributes, {{"max", &filesizeMax}});
    }
    ReadStatus(name, attributes);
}

void UploadStatusResponse::OnCharacterData(std::string_view text)
{
    if (m_textState == kUserName)
        username += Wide(text);
}

void UploadResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "photoid"))
        m_textState = kPhotoId;
    else if (NameIs(name, "ticketid"))
        m_textState = kTicketId;
    ReadStatus(name, attributes);
}

void UploadResponse::OnCharacterData(std::string_view text)
{
    if (m_textState == kPhotoId)
        photoid += Wide(text);
    else if (m_textState == kTicketId)
        ticketid += Wide(text);
}

void InterestingImageResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "photo")) {
        // A new object for each element, so an attribute one photo lacks is not taken over from
        // the photo before it.
        FlickrPhoto photo;
        ReadAttributes<std::wstring>(attributes, {{"id", &photo.id},
                                                  {"owner", &photo.owner},
                                                  {"secret", &photo.secret},
                                                  {"server", &photo.server},
                                                  {"title", &photo.title},
                                                  {"farm", &photo.farm},
                                                  {"originalformat", &photo.originalformat}});
        // Read as numbers first: above 0 counts as true, so "1" gives true while "0", "-1", a word
        // or a missing attribute gives false.
        int ispublic = 0;
        int isfriend = 0;
        int isfamily = 0;
        ReadAttributes<int>(attributes, {{"ispublic", &ispublic}, {"isfriend", &isfriend}, {"isfamily", &isfamily}});
        photo.ispublic = ispublic > 0;
        photo.isfriend = isfriend > 0;
        photo.isfamily = isfamily > 0;
        photos.push_back(photo);
    }
    ReadStatus(name, attributes);
}

void PhotoSetResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "photoset")) {
        // These two are filled by appending, so the text of the set before would otherwise run on
        // into this one's.
        m_set.title.clear();
        m_set.description.clear();
        ReadAttributes<std::wstring>(attributes, {{"id", &m_set.id},
                                                  {"primary", &m_set.primary},
                                                  {"secret", &m_set.secret},
                                                  {"server", &m_set.server},
                                                  {"photos", &m_set.photos}});
    } else if (NameIs(name, "description")) {
        m_textState = kDescription;
    } else if (NameIs(name, "title")) {
        m_textState = kTitle;
    }
    ReadStatus(name, attributes);
}

void PhotoSetResponse::OnEndElement(std::string_view name)
{
    // The set is stored at its end tag, as title and description arrive in elements after the
    // start tag; a set whose end never comes is not listed.
    if (NameIs(name, "photoset"))
        sets.push_back(m_set);
    Response::OnEndElement(name);
}

void PhotoSetResponse::OnCharacterData(std::string_view text)
{
    if (m_textState == kDescription)
        m_set.description += Wide(text);
    else if (m_textState == kTitle)
        m_set.title += Wide(text);
}

void PhotoInfoResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "photo")) {
        ReadAttributes<std::wstring>(attributes, {{"id", &id},
                                                  {"secret", &secret},
                                                  {"server", &server},
                                                  {"farm", &farm},
                                                  {"originalsecret", &originalsecret}});
    } else if (NameIs(name, "description")) {
        m_textState = kDescription;
    } else if (NameIs(name, "tag")) {
        m_textState = kTag;
        // Set at the tag's start and cleared by its first text, so that OnCharacterData can tell a
        // new tag from a further piece of the same one.
        m_newTag = true;
    } else if (NameIs(name, "url")) {
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "type") && NameIs(value, "photopage"))
                m_textState = kUrl;
        });
    } else if (NameIs(name, "title")) {
        m_textState = kTitle;
    }
    ReadStatus(name, attributes);
}

void PhotoInfoResponse::OnCharacterData(std::string_view text)
{
    // An empty piece would use up m_newTag, and a tag that brings no other text would leave an
    // empty entry in the list.
    if (text.empty())
        return;
    switch (m_textState) {
    case kDescription: description += Wide(text); break;
    case kTag:
        // With tags at "sea", a new tag arriving as "s" and "ky" gives "sea;s" and then "sea;sky";
        // the first tag gets no separator.
        if (m_newTag && !tags.empty())
            tags += L';';
        m_newTag = false;
        tags += Wide(text);
        break;
    case kTitle: title += Wide(text); break;
    case kUrl: url += Wide(text); break;
    default: break;
    }
}

std::wstring PhotoInfoResponse::GetImageUrl() const
{
    // With server "12" and id "34" this is the farm's address followed by "/12/34_"; a farm that
    // is no number gives just "/12/34_", an address without a host.
    const std::wstring start =
        GetFarmAddress(farm) + L"/" + PercentEncodePathSegment(server) + L"/" + PercentEncodePathSegment(id) + L"_";
    if (!originalsecret.empty())
        return start + PercentEncodePathSegment(originalsecret) + L"_o.jpg";
    return start + PercentEncodePathSegment(secret) + L".jpg";
}

std::wstring GetFarmAddress(const std::wstring& farm)
{
    // Checked before the address is built, since farm comes out of the answer and is put into the
    // host.
    if (!IsNumber(farm))
        return std::wstring();
    std::wstring address = GetFlickrServiceSettings().FarmAddress;
    const std::size_t at = address.find(L"%s");
    // Replaces the first placeholder only, two characters long; a setting without one is used as
    // it stands, whatever the farm's number.
    if (at != std::wstring::npos)
        address.replace(at, 2, farm);
    return address;
}

std::wstring GetThumbnailUrl(const FlickrPhoto& photo)
{
    return GetFarmAddress(photo.farm) + L"/" + PercentEncodePathSegment(photo.server) + L"/" +
           PercentEncodePathSegment(photo.id) + L"_" + PercentEncodePathSegment(photo.secret) + L"_t.jpg";
}

std::wstring GetPhotoPageAddress(const FlickrPhoto& photo)
{
    // Uses the web address setting and not the farm, so a photo whose farm is no number still gets
    // a page address.
    return GetFlickrServiceSettings().WebAddress + L"/photos/" + PercentEncodePathSegment(photo.owner) + L"/" +
           PercentEncodePathSegment(photo.id);
}
