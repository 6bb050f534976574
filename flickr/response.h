// The photo service's answers as the XML parser hands them over: every answer
// is an "rsp" element whose "stat" says whether the call succeeded, with an
// "err" element when it did not. Each type picks up the elements and
// attributes of one kind of answer while the document streams past; names
// match without case, texts are UTF-8 made wide. Character data is appended,
// so a text that arrives in several pieces stays whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/flickr_services.h"

// The parser's view of an element's attributes: name, value, ..., null.
using XmlAttributes = const char**;

// The status common to every answer; as a type of its own, the answer of
// flickr.photosets.addPhoto.
class Response {
public:
    virtual ~Response() = default;

    // Called by the parser for every element; the types handle their own
    // elements first, then the status.
    virtual void OnStartElement(std::string_view name, XmlAttributes attributes);
    virtual void OnEndElement(std::string_view name);
    virtual void OnCharacterData(std::string_view text);

    // True once an "rsp" with "stat" "ok" (any case) has been seen, and,
    // after the parse, only when the answer came whole: well formed to its
    // end, over a transfer that ended cleanly. An answer cut short is no yes.
    bool ok = false;
    // True once an "rsp" has been seen at all: the answer is the service's.
    bool rspSeen = false;
    // The "err" element's "code" and "msg".
    int code = 0;
    std::wstring message;
    // Why no answer of the service came, for the user: the settings or the
    // transport gave a reason (not set up, host not found, an HTTP status, a
    // limit), or what came was no answer of the service. Empty otherwise.
    std::wstring failure;
    // The user cancelled the call: there is nothing to tell.
    bool cancelled = false;

    // What the user is told of a call that failed: the service's message, or
    // without one the failure.
    const std::wstring& Reason() const { return message.empty() ? failure : message; }

protected:
    // "rsp" and "err".
    void ReadStatus(std::string_view name, XmlAttributes attributes);

    // Which element's character data is being collected; 0 for none.
    int m_textState = 0;
};

class FrobResponse : public Response {
public:
    void OnStartElement(std::string_view name, XmlAttributes attributes) override;
    void OnCharacterData(std::string_view text) override;

    std::wstring frob;
};

// flickr.auth.getToken and flickr.auth.checkToken.
class TokenResponse : public Response {
public:
    void OnStartElement(std::string_view name, XmlAttributes attributes) override;
    void OnCharacterData(std::string_view text) override;

    std::wstring token;
    std::wstring perms;
    std::wstring nsid;
    std::wstring username;
    std::wstring fullname;
};

// flickr.people.getUploadStatus; sizes in bytes.
class UploadStatusResponse : public Response {
public:
    void OnStartElement(std::string_view name, XmlAttributes attributes) override;
    void OnCharacterData(std::string_view text) override;

    std::wstring username;
    int bandwidthMax = 0;
    int bandwidthUsed = 0;
    int filesizeMax = 0;
};

// The answer to an upload.
class UploadResponse : public Response {
public:
    void OnStartElement(std::string_view name, XmlAttributes attributes) override;
    void OnCharacterData(std::string_view text) override;

    std::wstring photoid;
    std::wstring ticketid;
};

// flickr.interestingness.getList: the photos in the answer's order.
class InterestingImageResponse : public Response {
public:
    void OnStartElement(std::string_view name, XmlAttributes attributes) override;

    std::vector<FlickrPhoto> photos;
    // The photo shown last (kept by the picture of interest).
    int index = 0;
};

struct FlickrPhotoSet {
    std::wstring id;
    std::wstring primary;
    std::wstring secret;
    std::wstring server;
    std::wstring photos;
    std::wstring title;
    std::wstring description;
};

// flickr.photosets.getList.
class PhotoSetResponse : public Response {
public:
    void OnStartElement(std::string_view name, XmlAttributes attributes) override;
    void OnEndElement(std::string_view name) override;
    void OnCharacterData(std::string_view text) override;

    std::vector<FlickrPhotoSet> sets;

private:
    // Reused from one "photoset" to the next: an attribute one set lacks
    // keeps the value of the set before it; title and description start empty.
    FlickrPhotoSet m_set;
};

// flickr.photos.getInfo.
class PhotoInfoResponse : public Response {
public:
    void OnStartElement(std::string_view name, XmlAttributes attributes) override;
    void OnCharacterData(std::string_view text) override;

    // The full image: the farm's image host, "/", server, "/", id, "_" and
    // "<originalsecret>_o.jpg" when there is an original secret, else
    // "<secret>.jpg".
    std::wstring GetImageUrl() const;

    std::wstring description;
    // The tags joined by ';'.
    std::wstring tags;
    std::wstring title;
    // The photo's page (the "url" of type "photopage").
    std::wstring url;
    std::wstring id;
    std::wstring secret;
    std::wstring server;
    std::wstring farm;
    std::wstring originalsecret;

private:
    // A "tag" has begun and its text has not: the next text starts a new tag.
    bool m_newTag = false;
};

// The image host of a farm: the farm address with the farm number in place of
// "%s". A farm that is not a number gives an empty host, so that an answer
// cannot send a request elsewhere.
std::wstring GetFarmAddress(const std::wstring& farm);
// A listed photo's thumbnail: the farm's image host, "/", server, "/", id,
// "_", secret, "_t.jpg".
std::wstring GetThumbnailUrl(const FlickrPhoto& photo);
// A listed photo's page on the service's web site: "/photos/<owner>/<id>".
std::wstring GetPhotoPageAddress(const FlickrPhoto& photo);
