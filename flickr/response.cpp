#include "flickr/response.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "flickr/flickr_params.h"
#include "flickr/flickr_service_settings.h"
#include "platform/text.h"

namespace {

// Which element's text is being collected.
enum TextState {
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

bool IsNumber(const std::wstring& text)
{
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

} // namespace

void Response::OnStartElement(std::string_view name, XmlAttributes attributes) { ReadStatus(name, attributes); }

void Response::OnEndElement(std::string_view) { m_textState = kNoText; }

void Response::OnCharacterData(std::string_view) {}

void Response::ReadStatus(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "rsp")) {
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "stat"))
                ok = NameIs(value, "ok");
        });
    } else if (NameIs(name, "err")) {
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "code"))
                code = LeadingNumber(value);
            else if (NameIs(attribute, "msg"))
                message = Wide(value);
        });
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
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "nsid"))
                nsid = Wide(value);
            else if (NameIs(attribute, "username"))
                username = Wide(value);
            else if (NameIs(attribute, "fullname"))
                fullname = Wide(value);
        });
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
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "used"))
                bandwidthUsed = LeadingNumber(value);
            else if (NameIs(attribute, "max"))
                bandwidthMax = LeadingNumber(value);
        });
    } else if (NameIs(name, "filesize")) {
        m_textState = kFileSize;
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "max"))
                filesizeMax = LeadingNumber(value);
        });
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
        FlickrPhoto photo;
        ForEachAttribute(attributes, [&photo](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "id"))
                photo.id = Wide(value);
            else if (NameIs(attribute, "owner"))
                photo.owner = Wide(value);
            else if (NameIs(attribute, "secret"))
                photo.secret = Wide(value);
            else if (NameIs(attribute, "server"))
                photo.server = Wide(value);
            else if (NameIs(attribute, "title"))
                photo.title = Wide(value);
            else if (NameIs(attribute, "farm"))
                photo.farm = Wide(value);
            else if (NameIs(attribute, "originalformat"))
                photo.originalformat = Wide(value);
            else if (NameIs(attribute, "ispublic"))
                photo.ispublic = LeadingNumber(value) > 0;
            else if (NameIs(attribute, "isfriend"))
                photo.isfriend = LeadingNumber(value) > 0;
            else if (NameIs(attribute, "isfamily"))
                photo.isfamily = LeadingNumber(value) > 0;
        });
        photos.push_back(photo);
    }
    ReadStatus(name, attributes);
}

void PhotoSetResponse::OnStartElement(std::string_view name, XmlAttributes attributes)
{
    if (NameIs(name, "photoset")) {
        m_set.title.clear();
        m_set.description.clear();
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "id"))
                m_set.id = Wide(value);
            else if (NameIs(attribute, "primary"))
                m_set.primary = Wide(value);
            else if (NameIs(attribute, "secret"))
                m_set.secret = Wide(value);
            else if (NameIs(attribute, "server"))
                m_set.server = Wide(value);
            else if (NameIs(attribute, "photos"))
                m_set.photos = Wide(value);
        });
    } else if (NameIs(name, "description")) {
        m_textState = kDescription;
    } else if (NameIs(name, "title")) {
        m_textState = kTitle;
    }
    ReadStatus(name, attributes);
}

void PhotoSetResponse::OnEndElement(std::string_view name)
{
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
        ForEachAttribute(attributes, [this](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "id"))
                id = Wide(value);
            else if (NameIs(attribute, "secret"))
                secret = Wide(value);
            else if (NameIs(attribute, "server"))
                server = Wide(value);
            else if (NameIs(attribute, "farm"))
                farm = Wide(value);
            else if (NameIs(attribute, "originalsecret"))
                originalsecret = Wide(value);
        });
    } else if (NameIs(name, "description")) {
        m_textState = kDescription;
    } else if (NameIs(name, "tag")) {
        m_textState = kTag;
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
    if (text.empty())
        return;
    switch (m_textState) {
    case kDescription: description += Wide(text); break;
    case kTag:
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
    const std::wstring start = GetFarmAddress(farm) + L"/" + PercentEncode(server) + L"/" + PercentEncode(id) + L"_";
    if (!originalsecret.empty())
        return start + PercentEncode(originalsecret) + L"_o.jpg";
    return start + PercentEncode(secret) + L".jpg";
}

std::wstring GetFarmAddress(const std::wstring& farm)
{
    if (!IsNumber(farm))
        return std::wstring();
    std::wstring address = GetFlickrServiceSettings().FarmAddress;
    const std::size_t at = address.find(L"%s");
    if (at != std::wstring::npos)
        address.replace(at, 2, farm);
    return address;
}

std::wstring GetThumbnailUrl(const FlickrPhoto& photo)
{
    return GetFarmAddress(photo.farm) + L"/" + PercentEncode(photo.server) + L"/" + PercentEncode(photo.id) + L"_" +
           PercentEncode(photo.secret) + L"_t.jpg";
}
