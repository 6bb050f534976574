#include "browser/wx/folder_clipboard_wx.h"

#include <cstring>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "formats/dropped_image.h"
#include "imaging/image_data_object.h"
#include "imaging/wx/image_data_object_wx.h"
#include "platform/shell_namespace.h"

namespace QV {
namespace {

constexpr const char* kCopiedFilesFormat = "x-special/gnome-copied-files";
constexpr const char* kUriListFormat = "text/uri-list";
// PNG first: it keeps alpha.
constexpr const char* kImageFormats[] = {"image/png", "image/bmp"};

// The clipboard's bytes in one format; false when it does not offer it.
bool ReadFormat(const char* format, std::string& bytes)
{
    const wxDataFormat wanted(format);
    if (!wxTheClipboard->IsSupported(wanted))
        return false;
    wxCustomDataObject data(wanted);
    if (!wxTheClipboard->GetData(data))
        return false;
    bytes.assign(static_cast<const char*>(data.GetData()), data.GetSize());
    return true;
}

// Whether the clipboard offers files or a picture, as it last told. Asking the
// clipboard itself waits for its owner's answer, which every update of the
// commands' states would do; its targets are asked for only when it changes
// hands, and the answer arrives in the main loop. UI thread.
bool g_offersPaste = false;

void OnTargets(GtkClipboard*, GdkAtom* atoms, gint count, gpointer)
{
    bool offers = false;
    for (gint i = 0; i < count && !offers; ++i) {
        gchar* name = gdk_atom_name(atoms[i]);
        for (const char* format : {kCopiedFilesFormat, kUriListFormat, kImageFormats[0], kImageFormats[1]})
            offers = offers || std::strcmp(name, format) == 0;
        g_free(name);
    }
    if (offers == g_offersPaste)
        return;
    g_offersPaste = offers;
    // The answer may come outside the toolkit's events, which its idle pass
    // follows: the clipboard's change of hands reaches the toolkit directly,
    // and this program's own copy is answered there at once. A pass is asked
    // for, so that the commands' states (Paste) follow.
    wxWakeUpIdle();
}

void OnOwnerChange(GtkClipboard* clipboard, GdkEvent*, gpointer)
{
    gtk_clipboard_request_targets(clipboard, OnTargets, nullptr);
}

void WatchClipboard()
{
    static const bool watching = [] {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        g_signal_connect(clipboard, "owner-change", G_CALLBACK(OnOwnerChange), nullptr);
        gtk_clipboard_request_targets(clipboard, OnTargets, nullptr);
        return true;
    }();
    (void)watching;
}

} // namespace

bool FolderClipboardWx::GetFiles(std::vector<std::wstring>& paths, bool& cut)
{
    wxClipboardLocker locker;
    if (!locker)
        return false;
    std::string bytes;
    if (ReadFormat(kCopiedFilesFormat, bytes) && Platform::NamesOfCopiedFiles(bytes, paths, cut))
        return true;
    if (!ReadFormat(kUriListFormat, bytes))
        return false;
    cut = false;
    paths = Platform::NamesOfUriList(bytes);
    return !paths.empty();
}

bool FolderClipboardWx::OffersPaste()
{
    WatchClipboard();
    return g_offersPaste;
}

bool FolderClipboardWx::HasImage()
{
    wxClipboardLocker locker;
    if (!locker)
        return false;
    for (const char* format : kImageFormats)
        if (wxTheClipboard->IsSupported(wxDataFormat(format)))
            return true;
    return false;
}

bool FolderClipboardWx::GetImage(Image& image)
{
    wxClipboardLocker locker;
    if (!locker)
        return false;
    for (const char* format : kImageFormats) {
        std::string bytes;
        if (ReadFormat(format, bytes) &&
            ReadDroppedImage(format, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), image))
            return true;
    }
    return false;
}

bool FolderClipboardWx::SetData(CImageDataObject* object)
{
    wxClipboardLocker locker;
    return !!locker && wxTheClipboard->SetData(new CImageDataObjectWx(object));
}

} // namespace QV
