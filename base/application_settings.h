// The program-wide options: the section "Defaults" of the settings key with its
// subsections "Flickr" and "Web". Held by the Application; read once when the
// main window is made and written once when it is destroyed; every subsystem
// reads the fields directly.
#pragma once

#include <optional>
#include <string>

#include "base/array_dword.h"
#include "base/property_archive.h"
#include "platform/secret_store.h"
#include "platform/win_types.h"

// The photo-service account. The token is a secret: it is kept by the
// desktop's secret service, never in the settings file, and looked up there
// only when the account has a user id (the photo service is used).
struct FlickrAccount {
    std::wstring NSid;
    std::wstring UserName;
    std::wstring FullName;
    std::wstring Token;

    bool operator==(const FlickrAccount&) const = default;
};

class ApplicationSettings {
public:
    // The defaults of a first start.
    ApplicationSettings();

    // The caller has started the read section "Defaults" of the settings key;
    // this reads every value that is there, then ends the section. Values that
    // are missing keep what they were.
    void Read(QV::IPropertyArchive* archive, QV::Platform::ISecretStore& secrets = QV::Platform::DesktopSecretStore());
    // The caller has started the write section "Defaults"; this writes every
    // value, then ends the section. The photo service's token goes to the
    // secret store, never to the archive.
    void Write(QV::IPropertyArchive* archive,
               QV::Platform::ISecretStore& secrets = QV::Platform::DesktopSecretStore()) const;

    bool operator==(const ApplicationSettings&) const = default;

    DWORD Page = 0;
    DWORD DescriptionPage = 0;
    DWORD WebOptionsPage = 0;
    DWORD PrintOptionsPage = 0;
    LONG Columns = 3;
    LONG Rows = 3;
    LONG ThumbCX = 100;
    LONG ThumbCY = 100;
    bool UseEffects = true;
    bool SlideShowToolBar = true;
    bool DontUseBackBuffer = false;
    bool DontUseHalfTone = false;
    bool MMX = true;
    bool BatchOneForAll = true;
    bool ShowDescriptions = true;
    bool ZoomThumbnails = true;
    bool ExifAutoRotate = true;
    bool DoubleClickShowsFullScreen = true;
    bool ToolTips = true;
    bool Hidden = false;
    bool Markers = true;
    bool AutoSave = false;
    bool ShortDates = true;
    bool WalkFolders = true;
    bool SystemThumbs = false;
    std::wstring CaptureSaveType = L"JPG";
    // Image property ids shown under thumbnails and as detail-view columns.
    QV::CArrayDWORD ViewAnnotations{0};
    QV::CArrayDWORD ViewColumns{0, 1, 2, 3};
    bool Repeat = true;
    bool Shuffle = false;
    bool RecursSubFolders = true;
    bool ShowInformation = true;
    LONG Delay = 5;
    LONG Mood = 0;
    int Resolution = 0;
    DWORD XPelsPerMeter = 2834;
    DWORD YPelsPerMeter = 2834;
    bool ShowFlickrPicOfInterest = true;
    bool ShowFolders = false;
    bool ShowDescription = true;
    bool ShowAdvancedImageDetails = true;
    bool ShowAddress = true;
    bool ShowSearch = false;
    bool ShowStatusBar = true;
    bool BlackBackground = true;
    bool BlackSkin = true;
    bool SearchByDate = false;
    bool AutoSelectTaggedImages = true;

    FlickrAccount Flickr;
    std::wstring WebHeader;
    std::wstring WebFooter;

private:
    // What the secret store holds for the token as far as these settings know
    // (read or written by them; nothing known yet when empty), so that a save
    // asks a locked keyring only when the token changed. Bookkeeping, not a
    // setting: it takes no part in comparing settings.
    struct KnownSecret {
        std::optional<std::wstring> value;
        bool operator==(const KnownSecret&) const { return true; }
    };
    mutable KnownSecret m_storedToken;
};
