/*
 * Carries the program's options between memory, a property archive and the desktop's secret store.
 * The constructor sets the defaults that depend on the platform or the string table, Read lays the
 * stored values over them, and Write saves them under the same names. A name has to be spelled
 * alike in Read and Write, or the option is not restored. The photo service's token goes through
 * the secret store instead, and m_storedToken notes what Read or Write last learned of it, so that
 * Write can tell whether the store needs a call.
 */
#include "base/application_settings.h"

#include "base/application.h"
#include "base/version_info.h"
#include "platform/string_table.h"

namespace {

constexpr UINT kDefaultWebFooter = 334;
constexpr UINT kDefaultWebHeader = 335;

// A default text from the string table, or empty when the table lacks it.
std::wstring OptionalString(UINT id)
{
    // Unlike Application::GetString this accepts a missing entry. It asks the table directly
    // because the settings are a member of Application and are built while that object is still
    // under construction.
    const wchar_t* text = QV::Platform::FindString(id);
    return text != nullptr ? text : L"";
}

// Where the secret service keeps the photo service's token.
std::wstring TokenSecretName()
{
    // Lookup, Store and Clear all use this one name. It starts with the settings key, so changing
    // either part would leave an already stored token unfound.
    return Application::GetSettingsKey() + L"\\Defaults\\Flickr\\Token";
}

// A list kept as text; an absent value leaves the list as it was.
void ReadList(QV::IPropertyArchive* archive, const wchar_t* name, QV::CArrayDWORD& list)
{
    // The text has the form CArrayDWORD::ToString writes: "0-1-2-3-" becomes 0, 1, 2, 3. An empty
    // text that was read empties the list.
    std::wstring text;
    if (archive->ReadString(name, text))
        list.FromString(text);
}

} // namespace

// The initializer for BlackSkin takes the place of the header's true and gives false when
// IsWinVista reports true. Fields not named here start with the header's values.
ApplicationSettings::ApplicationSettings()
    : BlackSkin(!QV::IsWinVista())
    , WebHeader(OptionalString(kDefaultWebHeader))
    , WebFooter(OptionalString(kDefaultWebFooter))
{
}

void ApplicationSettings::Read(QV::IPropertyArchive* archive, QV::Platform::ISecretStore& secrets)
{
    archive->ReadDword(L"Page", Page);
    archive->ReadDword(L"DescriptionPage", DescriptionPage);
    archive->ReadDword(L"WebOptionsPage", WebOptionsPage);
    archive->ReadDword(L"PrintOptionsPage", PrintOptionsPage);
    archive->ReadLong(L"Columns", Columns);
    archive->ReadLong(L"Rows", Rows);
    archive->ReadLong(L"ThumbCX", ThumbCX);
    archive->ReadLong(L"ThumbCY", ThumbCY);
    archive->ReadBool(L"UseEffects", UseEffects);
    archive->ReadBool(L"SlideShowToolBar", SlideShowToolBar);
    archive->ReadBool(L"DontUseBackBuffer", DontUseBackBuffer);
    archive->ReadBool(L"DontUseHalfTone", DontUseHalfTone);
    archive->ReadBool(L"MMX", MMX);
    archive->ReadBool(L"BatchOneForAll", BatchOneForAll);
    archive->ReadBool(L"ShowDescriptions", ShowDescriptions);
    archive->ReadBool(L"ZoomThumbnails", ZoomThumbnails);
    archive->ReadBool(L"ExifAutoRotate", ExifAutoRotate);
    archive->ReadBool(L"DoubleClickShowsFullScreen", DoubleClickShowsFullScreen);
    archive->ReadBool(L"ToolTips", ToolTips);
    archive->ReadBool(L"Hidden", Hidden);
    archive->ReadBool(L"Markers", Markers);
    archive->ReadBool(L"AutoSave", AutoSave);
    archive->ReadBool(L"ShortDates", ShortDates);
    archive->ReadBool(L"WalkFolders", WalkFolders);
    archive->ReadBool(L"SystemThumbs", SystemThumbs);
    archive->ReadString(L"CaptureSaveType", CaptureSaveType);
    ReadList(archive, L"ViewAnnotations", ViewAnnotations);
    ReadList(archive, L"ViewColumns", ViewColumns);
    archive->ReadBool(L"Repeat", Repeat);
    archive->ReadBool(L"Shuffle", Shuffle);
    archive->ReadBool(L"RecursSubFolders", RecursSubFolders);
    archive->ReadBool(L"ShowInformation", ShowInformation);
    archive->ReadLong(L"Delay", Delay);
    archive->ReadLong(L"Mood", Mood);
    archive->ReadInt(L"Resolution", Resolution);
    archive->ReadDword(L"XPelsPerMeter", XPelsPerMeter);
    archive->ReadDword(L"YPelsPerMeter", YPelsPerMeter);
    archive->ReadBool(L"ShowFlickrPicOfInterest", ShowFlickrPicOfInterest);
    archive->ReadBool(L"ShowFolders", ShowFolders);
    archive->ReadBool(L"ShowDescription", ShowDescription);
    archive->ReadBool(L"ShowAdvancedImageDetails", ShowAdvancedImageDetails);
    archive->ReadBool(L"ShowAddress", ShowAddress);
    archive->ReadBool(L"ShowSearch", ShowSearch);
    archive->ReadBool(L"ShowStatusBar", ShowStatusBar);
    archive->ReadBool(L"BlackBackground", BlackBackground);
    // A stored value overrides the choice the constructor made from the platform.
    archive->ReadBool(L"BlackSkin", BlackSkin);
    archive->ReadBool(L"SearchByDate", SearchByDate);
    archive->ReadBool(L"AutoSelectTaggedImages", AutoSelectTaggedImages);

    // Has to come before the token lookup, which depends on NSid. The section is ended only when
    // it was started, so starts and ends stay paired.
    if (archive->StartReadSection(L"Flickr")) {
        archive->ReadString(L"NSid", Flickr.NSid);
        archive->ReadString(L"UserName", Flickr.UserName);
        archive->ReadString(L"FullName", Flickr.FullName);
        archive->EndReadSection();
    }
    // Asked only of users of the photo service: a locked keyring would
    // otherwise ask everybody for its password at every start.
    if (!Flickr.NSid.empty()) {
        const std::optional<std::wstring> token = secrets.Lookup(TokenSecretName());
        if (token)
            Flickr.Token = *token;
        // A token that was not found is noted as an empty string, not as nullopt, which stands for
        // a store not asked yet. If there is still no token at the next Write, it sees nothing to
        // clear and leaves the keyring alone.
        m_storedToken.value = token.value_or(std::wstring());
    }
    if (archive->StartReadSection(L"Web")) {
        archive->ReadString(L"Header", WebHeader);
        archive->ReadString(L"Footer", WebFooter);
        archive->EndReadSection();
    }
    // Ends the section the caller started, so a return added above would leave it open.
    archive->EndReadSection();
}

// Const, yet it updates m_storedToken, which is mutable. A value added here needs its counterpart
// in Read, with the same name and type.
void ApplicationSettings::Write(QV::IPropertyArchive* archive, QV::Platform::ISecretStore& secrets) const
{
    archive->WriteDword(L"Page", Page);
    archive->WriteDword(L"DescriptionPage", DescriptionPage);
    archive->WriteDword(L"WebOptionsPage", WebOptionsPage);
    archive->WriteDword(L"PrintOptionsPage", PrintOptionsPage);
    archive->WriteLong(L"Columns", Columns);
    archive->WriteLong(L"Rows", Rows);
    archive->WriteLong(L"ThumbCX", ThumbCX);
    archive->WriteLong(L"ThumbCY", ThumbCY);
    archive->WriteBool(L"UseEffects", UseEffects);
    archive->WriteBool(L"SlideShowToolBar", SlideShowToolBar);
    archive->WriteBool(L"DontUseBackBuffer", DontUseBackBuffer);
    archive->WriteBool(L"DontUseHalfTone", DontUseHalfTone);
    archive->WriteBool(L"MMX", MMX);
    archive->WriteBool(L"BatchOneForAll", BatchOneForAll);
    archive->WriteBool(L"ShowDescriptions", ShowDescriptions);
    archive->WriteBool(L"ZoomThumbnails", ZoomThumbnails);
    archive->WriteBool(L"ExifAutoRotate", ExifAutoRotate);
    archive->WriteBool(L"DoubleClickShowsFullScreen", DoubleClickShowsFullScreen);
    archive->WriteBool(L"ToolTips", ToolTips);
    archive->WriteBool(L"Hidden", Hidden);
    archive->WriteBool(L"Markers", Markers);
    archive->WriteBool(L"AutoSave", AutoSave);
    archive->WriteBool(L"ShortDates", ShortDates);
    archive->WriteBool(L"WalkFolders", WalkFolders);
    archive->WriteBool(L"SystemThumbs", SystemThumbs);
    archive->WriteString(L"CaptureSaveType", CaptureSaveType);
    // The default annotation list, the single id 0, is written as "0-", which ReadList turns back
    // into the same list.
    archive->WriteString(L"ViewAnnotations", ViewAnnotations.ToString());
    archive->WriteString(L"ViewColumns", ViewColumns.ToString());
    archive->WriteBool(L"Repeat", Repeat);
    archive->WriteBool(L"Shuffle", Shuffle);
    archive->WriteBool(L"RecursSubFolders", RecursSubFolders);
    archive->WriteBool(L"ShowInformation", ShowInformation);
    archive->WriteLong(L"Delay", Delay);
    archive->WriteLong(L"Mood", Mood);
    archive->WriteInt(L"Resolution", Resolution);
    archive->WriteDword(L"XPelsPerMeter", XPelsPerMeter);
    archive->WriteDword(L"YPelsPerMeter", YPelsPerMeter);
    archive->WriteBool(L"ShowFlickrPicOfInterest", ShowFlickrPicOfInterest);
    archive->WriteBool(L"ShowFolders", ShowFolders);
    archive->WriteBool(L"ShowDescription", ShowDescription);
    archive->WriteBool(L"ShowAdvancedImageDetails", ShowAdvancedImageDetails);
    archive->WriteBool(L"ShowAddress", ShowAddress);
    archive->WriteBool(L"ShowSearch", ShowSearch);
    archive->WriteBool(L"ShowStatusBar", ShowStatusBar);
    archive->WriteBool(L"BlackBackground", BlackBackground);
    archive->WriteBool(L"BlackSkin", BlackSkin);
    archive->WriteBool(L"SearchByDate", SearchByDate);
    archive->WriteBool(L"AutoSelectTaggedImages", AutoSelectTaggedImages);

    // A subsection that cannot be started is skipped together with its end; the steps after it
    // still run.
    if (archive->StartWriteSection(L"Flickr")) {
        archive->WriteString(L"NSid", Flickr.NSid);
        archive->WriteString(L"UserName", Flickr.UserName);
        archive->WriteString(L"FullName", Flickr.FullName);
        archive->EndWriteSection();
    }
    // The token goes to the secret service only; without one it is not kept.
    // Who never used the photo service (no user id, no token) is never asked
    // for the keyring.
    // A token the store holds already is not stored again: a locked keyring
    // would ask for its password at every save.
    if (!Flickr.Token.empty()) {
        // An unknown value (nullopt) differs from any text and so leads to a store. The noted
        // value changes only after Store succeeds, so a failed one is tried again at the next
        // save.
        if (m_storedToken.value != Flickr.Token && secrets.Store(TokenSecretName(), Flickr.Token))
            m_storedToken.value = Flickr.Token;
    } else if (!Flickr.NSid.empty() && m_storedToken.value != std::wstring()) {
        // Reached with a user id but no token, unless the store is already known to hold none;
        // nullopt also differs from the empty string, so an unknown state is cleared too. Noting
        // the empty string afterwards keeps the next save from calling again.
        secrets.Clear(TokenSecretName());
        m_storedToken.value = std::wstring();
    }

    if (archive->StartWriteSection(L"Web")) {
        archive->WriteString(L"Header", WebHeader);
        archive->WriteString(L"Footer", WebFooter);
        archive->EndWriteSection();
    }
    // Closes the caller's section, so it has to follow both subsections nested in it.
    archive->EndWriteSection();
}
