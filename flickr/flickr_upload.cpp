/*
 * Turns an image and its upload options into a signed multipart request held in memory, sends it
 * and hands back the id the service gave. UploadImage drives this: WriteUploadBody fills a blob,
 * the endpoint is checked, then one service call posts the blob and adds the photo to the chosen
 * set. FlickrUploadSettings carries the options throughout. Writing the id into the image is left
 * to the caller, through StoreFlickrId after UploadImage returned true.
 */
#include "flickr/flickr_upload.h"

#include "base/application.h"
#include "base/character_escape.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/stream_blob.h"
#include "base/wait_cursor.h"
#include "flickr/flickr_methods.h"
#include "flickr/flickr_params.h"
#include "flickr/flickr_service_settings.h"
#include "flickr/internet_stream.h"
#include "flickr/service_call.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "imaging/image_stream_thumbnail.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace {

constexpr const wchar_t* kSection = L"FlickrUpload";
constexpr unsigned kUploadingId = 604;  // "Uploading"

std::wstring Flag(bool value) { return value ? L"1" : L"0"; }

// Converts first, so that the length compared is in bytes, not characters: "é" is one character
// but two bytes of UTF-8. A short write counts as a failure.
bool WriteText(QV::IStreamOut& stream, const std::wstring& text)
{
    const std::string bytes = QV::Platform::WideToUtf8(text);
    DWORD written = 0;
    return stream.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written) && written == bytes.size();
}

// The image as it is, or shrunk to fit the box when it is larger.
QV::Image ImageToSend(const QV::Image& image, const FlickrUploadSettings& settings)
{
    // One side over ResizeSize is enough to scale. With 1024, an image of 1000 x 800 goes out
    // untouched, while 1600 x 1200 passes through the thumbnail sink.
    const RECT bounds = image.GetBoundingRect();
    const int size = settings.ResizeSize;
    if (!settings.Resize || (size >= bounds.right - bounds.left && size >= bounds.bottom - bounds.top))
        return image;
    QV::Image scaled;
    {
        QV::ImageStreamThumbnail<QV::ThumbnailFine> sink(scaled, size, size);
        QV::Image::CopyToStream(sink, image);
    }
    return scaled;
}

} // namespace

FlickrUploadSettings::FlickrUploadSettings()
    : Token(g_Application.SettingValue(&ApplicationSettings::Flickr).Token)
{
}

void FlickrUploadSettings::Load(QV::IPropertyArchive& archive)
{
    if (!archive.StartReadSection(kSection))
        return;
    archive.ReadBool(L"Resize", Resize);
    archive.ReadInt(L"ResizeSize", ResizeSize);
    archive.ReadBool(L"Private", Private);
    archive.ReadBool(L"Friends", Friends);
    archive.ReadBool(L"Family", Family);
    archive.ReadBool(L"Public", Public);
    archive.ReadString(L"PhotoSetId", PhotoSetId);
    archive.EndReadSection();
}

void FlickrUploadSettings::Save(QV::IPropertyArchive& archive) const
{
    if (!archive.StartWriteSection(kSection))
        return;
    archive.WriteBool(L"Resize", Resize);
    archive.WriteInt(L"ResizeSize", ResizeSize);
    archive.WriteBool(L"Private", Private);
    archive.WriteBool(L"Friends", Friends);
    archive.WriteBool(L"Family", Family);
    archive.WriteBool(L"Public", Public);
    archive.WriteString(L"PhotoSetId", PhotoSetId);
    archive.EndWriteSection();
}

void FlickrUploadSettings::Load()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (archive.IsOpen())
        Load(archive);
}

void FlickrUploadSettings::Save() const
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (archive.IsOpen())
        Save(archive);
}

// Each call replaces all four per-image fields, so one record can serve a run of images without a
// text of the previous one staying behind.
void FlickrUploadSettings::FillFromImage(const std::wstring& path, const QV::Image& image)
{
    const CPropertyServerIPTC server(image);
    Title = server.GetHeadline();
    Tags = server.GetSubject();
    Description = QV::WithCrLfLineBreaks(server.GetDescription());
    FilePath = path;
    if (Title.empty()) {
        Title = path;
        QV::GetFileTitle(Title);
    }
}

std::vector<PhotoSetEntry> PhotoSetEntries(const FlickrUploadSettings& settings, int& selected)
{
    std::vector<PhotoSetEntry> entries{{L" None", -1}};
    selected = 0;
    for (std::size_t i = 0; i < settings.PhotoSets.size(); ++i) {
        entries.push_back({settings.PhotoSets[i].title, static_cast<int>(i)});
        // Taken after the push, the position counts " None" as entry 0: a match at i = 2 finds
        // four entries and selects 3. If ids repeat, the last match wins.
        if (settings.PhotoSets[i].id == settings.PhotoSetId)
            selected = static_cast<int>(entries.size()) - 1;
    }
    return entries;
}

std::wstring PhotoSetIdAt(const FlickrUploadSettings& settings, int data)
{
    if (data < 0 || static_cast<std::size_t>(data) >= settings.PhotoSets.size())
        return std::wstring();
    return settings.PhotoSets[static_cast<std::size_t>(data)].id;
}

std::wstring FormatUploadTags(const std::wstring& tags)
{
    std::wstring formatted;
    std::size_t start = 0;
    // The bound includes the size itself, where substr still gives an empty piece; the step past
    // the end then stops the loop. "sea; old town;;" gives "sea", "old town" and two empty pieces,
    // and becomes sea "old town".
    while (start <= tags.size()) {
        std::size_t end = tags.find(L';', start);
        if (end == std::wstring::npos)
            end = tags.size();
        const std::wstring_view piece =
            QV::Platform::TrimWhiteSpace(std::wstring_view(tags).substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;
        if (!formatted.empty())
            formatted += L' ';
        if (piece.find(L' ') != std::wstring_view::npos) {
            formatted += L'"';
            formatted += piece;
            formatted += L'"';
        } else {
            formatted += piece;
        }
    }
    return formatted;
}

std::wstring UploadPartFileName(const std::wstring& path)
{
    static constexpr QV::CharacterEscape kEscapes[] = {{L'"', L"%22"}, {L'\r', L"%0D"}, {L'\n', L"%0A"}};
    return QV::EscapeCharacters(path, kEscapes);
}

bool WriteUploadBody(CLoadAny& loader, QV::StreamBlob& stream, const QV::Image& image,
                     const FlickrUploadSettings& settings, QV::IStatus& status)
{
    QV::CWaitCursor wait;
    FlickrParams params = MakeApiKeyParams();
    std::wstring body;
    // Puts a field into the body and into the signed set at once, so that the signature covers
    // exactly the text that is sent.
    const auto field = [&](const std::wstring& name, const std::wstring& value) {
        AppendFormField(body, name, value);
        params[name] = value;
    };
    AppendFormField(body, L"api_key", params[L"api_key"]);
    field(L"auth_token", settings.Token);
    if (!settings.Title.empty())
        field(L"title", settings.Title);
    if (!settings.Description.empty())
        field(L"description", settings.Description);
    if (!settings.Tags.empty())
        field(L"tags", FormatUploadTags(settings.Tags));
    field(L"is_public", Flag(settings.Public));
    field(L"is_family", Flag(settings.Family));
    field(L"is_friend", Flag(settings.Friends));
    // Signing waits until the other text fields are in the params; a field added after this would
    // be sent unsigned.
    AppendFormField(body, L"api_sig", SignParams(params));

    // AppendFormField does not fit the photo: it would declare a text type. The empty line ends
    // this part's headers, and the JPEG bytes follow straight on.
    body += L"--" + UploadBoundary() + L"\r\n";
    body += L"Content-Disposition: form-data; name=\"photo\"; filename=\"" + UploadPartFileName(settings.FilePath) +
            L"\"\r\n";
    body += L"Content-Type: image/jpeg\r\n\r\n";
    bool written = WriteText(stream, body);
    written = written && loader.Write(L"JPG", stream, ImageToSend(image, settings), status);
    // The leading CR LF belongs to the delimiter, not to the JPEG, and the trailing "--" marks the
    // end of the last part.
    written = written && WriteText(stream, L"\r\n--" + UploadBoundary() + L"--");
    stream.Seek(FILE_BEGIN, 0);
    return written;
}

bool UploadImage(CLoadAny& loader, const QV::Image& image, const FlickrUploadSettings& settings,
                 std::wstring& photoId, QV::IStatus& status)
{
    QV::Blob blob;
    QV::StreamBlob body(&blob);
    if (!WriteUploadBody(loader, body, image, settings, status))
        return false;
    const FlickrServiceSettings service = GetFlickrServiceSettings();
    if (const std::wstring problem = service.SetUpProblem(); !problem.empty()) {
        ShowRequestFailure(problem);
        return false;
    }
    InternetUpload upload;
    // This only checks and keeps the endpoint; the request itself is made by Post, inside the
    // service call.
    if (!upload.Connect(service.ApiAddress)) {
        ShowRequestFailure(upload.GetFailure());
        return false;
    }
    status.SetStatusText(QV::Platform::LoadString(kUploadingId));
    // The request runs off the user-interface thread; the progress window
    // goes on answering, and its Cancel ends the request at once.
    UploadResponse answer;
    bool posted = false;
    const bool finished = RunServiceCall(status, [&](QV::IStatus& callStatus) {
        // Both requests share one service call, so a cancel covers them together. The set comes
        // second because it needs the new photo's id.
        posted = upload.Post(L"/services/upload/?", answer, body, UploadHeader(), callStatus);
        if (posted && answer.ok && !settings.PhotoSetId.empty())
            AddPhotoToSet(settings.PhotoSetId, answer.photoid);
    });
    // A cancel that arrives after the service said ok, such as while the photo is being added to
    // its set, does not undo the upload: the id is still returned, so that the caller can record
    // it.
    if (!finished && !answer.ok)
        answer.cancelled = true;
    // Post returns true even after a failed send, so false here means that the call ended without
    // Post having returned.
    if (!posted)
        return false;
    if (!answer.ok) {
        // Only a whole yes of the service is taken: the id of an answer cut
        // short would be a wrong one. A cancelled upload needs no word.
        ShowRequestError(answer);
        return false;
    }
    photoId = answer.photoid;
    return true;
}

void StoreFlickrId(QV::Image& image, const std::wstring& photoId)
{
    CPropertyServerIPTC server(image);
    server.SetFlickrId(photoId);
    server.CopyToImage(image);
}
