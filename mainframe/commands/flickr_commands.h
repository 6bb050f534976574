// The commands that reach the photo service from the menus and toolbars. Each
// holds the application state, through which it reaches the shown image, the
// open folder, the photo-service object (FlickrThread) and the
// "ShowFlickrPicOfInterest" option, and forwards to the client. Downloads go
// into the open folder under the "Downloading" progress dialog over the main
// window. UI thread only.
#pragma once

#include <string>

#include "mainframe/commands/command_map.h"
#include "platform/win_types.h"

class ApplicationState;

namespace FlickrCommand {
// Both image views.
constexpr UINT OpenInFlickr = 40334;
constexpr UINT DownloadById = 40383;
constexpr UINT UploadToFlickr = 40335;
// The browser view.
constexpr UINT ChangeUser = 40362;
constexpr UINT UploadSelectedToFlickr = 40252;
constexpr UINT ShowPicOfInterest = 40313;
constexpr UINT NextOfInterest = 40386;
constexpr UINT DownloadOfInterest = 40388;
} // namespace FlickrCommand

// Registers the photo-service commands of both image views, and those of the
// browser view alone, with the state (which outlives them) as their owner.
void RegisterFlickrImageCommands(CommandMap& map, ApplicationState& state);
void RegisterFlickrBrowserCommands(CommandMap& map, ApplicationState& state);

// The photo download the client offers the lower libraries: the photo into
// the main window's open folder under the progress dialog; nothing while no
// main window stands.
void DownloadFlickrPhotoIntoOpenFolder(const std::wstring& photoId);
