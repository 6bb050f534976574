#include "platform/shell_namespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gunixmounts.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "platform/gio_support.h"
#include "platform/name_order.h"
#include "platform/work_shares.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

// What attribute queries read of an item itself (not of a link's target); the
// access rights only when a bit that depends on them is asked for.
constexpr char kItemAttributes[] =
    "standard::type,standard::is-hidden,standard::is-symlink,standard::name,standard::size,"
    "access::can-read,access::can-write,access::can-delete,access::can-rename";
constexpr char kItemKindAttributes[] = "standard::type,standard::is-hidden,standard::is-symlink,standard::name,standard::size";
constexpr DWORD kAccessAttributes =
    SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_READONLY | SFGAO_DROPTARGET;
constexpr char kLinkAttributes[] = "standard::type,standard::is-symlink,standard::symlink-target,standard::name,standard::size";
// A listing reads with each name all that an item keeps, so that no file is asked again.
constexpr char kEnumerationAttributes[] =
    "standard::name,standard::type,standard::is-hidden,standard::is-symlink,standard::size,"
    "time::modified,time::modified-nsec,time::created,time::created-nsec,time::access,time::access-nsec";
// What a listing reads of a symbolic link's target.
constexpr char kLinkTargetAttributes[] =
    "standard::type,standard::size,time::modified,time::modified-nsec,time::created,time::created-nsec,"
    "time::access,time::access-nsec";
// A .desktop link is a few lines; anything larger is not read.
constexpr goffset kMaxDesktopFileSize = 64 * 1024;
// As the kernel's own limit on nested symbolic links.
constexpr int kMaxLinkDepth = 40;

// The desktop root as a user sees it in a file manager.
constexpr wchar_t kDesktopRootName[] = L"Places";
constexpr wchar_t kHomePlaceName[] = L"Home";
constexpr wchar_t kFileSystemPlaceName[] = L"File System";

template <typename Interface>
class ComObject : public Interface {
public:
    DWORD AddRef() override { return ++m_count; }
    DWORD Release() override
    {
        const DWORD count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }

private:
    std::atomic<DWORD> m_count{1};
};

GObjectPtr<GFile> RefFile(GFile* file) { return GObjectPtr<GFile>(G_FILE(g_object_ref(file))); }

bool IsChildName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The file that `list` names below `base`; null when an ID is not a child name
// (so that no list can step out of its folder).
GObjectPtr<GFile> ChildFile(GFile* base, LPCITEMIDLIST list)
{
    GObjectPtr<GFile> file = RefFile(base);
    ItemIdKind kind;
    std::string name;
    for (LPCITEMIDLIST id = list; !ILIsEmpty(id); id = ILNext(id)) {
        if (!ReadItemId(id, kind, name) || kind != ItemIdKind::Name || !IsChildName(name))
            return nullptr;
        file.reset(g_file_get_child(file.get(), name.c_str()));
    }
    return file;
}

GObjectPtr<GFile> FileFromAbsoluteList(LPCITEMIDLIST list)
{
    ItemIdKind kind;
    std::string uri;
    if (ILIsEmpty(list) || !ReadItemId(list, kind, uri) || kind != ItemIdKind::Location || uri.empty())
        return nullptr;
    GObjectPtr<GFile> root(g_file_new_for_uri(uri.c_str()));
    return ChildFile(root.get(), ILNext(list));
}

std::string PathToUri(const char* path)
{
    if (path == nullptr)
        return {};
    GCharPtr uri(g_filename_to_uri(path, nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

struct Place {
    std::string uri;
    std::wstring name;
    bool removable;
};

// The children of the desktop root, in the order a file manager lists them.
// Missing folders and folders already listed are left out.
std::vector<Place> ListPlaces()
{
    std::vector<Place> places;
    auto add = [&places](const char* path, std::wstring name, bool removable) {
        if (path == nullptr || !g_file_test(path, G_FILE_TEST_IS_DIR))
            return;
        const std::string uri = PathToUri(path);
        for (const Place& place : places)
            if (place.uri == uri)
                return;
        if (name.empty()) {
            GCharPtr display(g_filename_display_basename(path));
            name = Utf8ToWide(display.get());
        }
        places.push_back({uri, std::move(name), removable});
    };

    add(g_get_home_dir(), kHomePlaceName, false);
    add(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP), {}, false);
    add(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), {}, false);
    add(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES), {}, false);
    add("/", kFileSystemPlaceName, false);

    GList* mounts = g_unix_mounts_get(nullptr);
    for (GList* entry = mounts; entry != nullptr; entry = entry->next) {
        auto* mount = static_cast<GUnixMountEntry*>(entry->data);
        if (!g_unix_mount_guess_should_display(mount))
            continue;
        GCharPtr name(g_unix_mount_guess_name(mount));
        add(g_unix_mount_get_mount_path(mount), Utf8ToWide(name ? name.get() : ""), true);
    }
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    return places;
}

std::optional<Place> FindPlace(const std::string& uri)
{
    for (Place& place : ListPlaces())
        if (place.uri == uri)
            return std::move(place);
    return std::nullopt;
}

// The sort rank of a location among the desktop's children, without touching the disk.
int PlaceRank(std::string_view uri)
{
    const std::string fixed[] = {
        PathToUri(g_get_home_dir()),
        PathToUri(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)),
        PathToUri(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)),
        PathToUri(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)),
        PathToUri("/"),
    };
    for (int rank = 0; rank < static_cast<int>(std::size(fixed)); ++rank)
        if (!fixed[rank].empty() && fixed[rank] == uri)
            return rank;
    return static_cast<int>(std::size(fixed));
}

bool InfoFlag(GFileInfo* info, const char* attribute, bool whenMissing)
{
    if (!g_file_info_has_attribute(info, attribute))
        return whenMissing;
    return g_file_info_get_attribute_boolean(info, attribute);
}

// The URL of a .desktop file of type Link; nothing for every other file.
std::optional<std::string> DesktopLinkUrl(GFile* file, GFileInfo* info)
{
    if (g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR || g_file_info_get_size(info) > kMaxDesktopFileSize ||
        !g_str_has_suffix(g_file_info_get_name(info), ".desktop"))
        return std::nullopt;
    char* contents = nullptr;
    gsize length = 0;
    if (!g_file_load_contents(file, nullptr, &contents, &length, nullptr, nullptr))
        return std::nullopt;
    GCharPtr owned(contents);
    std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keys(g_key_file_new(), &g_key_file_unref);
    if (!g_key_file_load_from_data(keys.get(), contents, length, G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    GCharPtr type(g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr));
    GCharPtr url(g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL, nullptr));
    if (!type || std::strcmp(type.get(), G_KEY_FILE_DESKTOP_TYPE_LINK) != 0 || !url || *url == '\0')
        return std::nullopt;
    return std::string(url.get());
}

// The SFGAO bits of a file that its type, link, hidden and write rights give;
// `followed` is a symbolic link's target (null for other files and for a link
// that leads nowhere). `file` is read only for a .desktop link (null: none is).
DWORD KindAttributes(GFile* file, bool native, GFileInfo* info, GFileInfo* followed)
{
    // The file manager shows the properties of anything on the file system.
    DWORD result = native ? SFGAO_FILESYSTEM | SFGAO_HASPROPSHEET : 0;
    GFileType type = g_file_info_get_file_type(info);
    GFileInfo* target = info;
    const bool link = g_file_info_get_is_symlink(info);
    if (link) {
        result |= SFGAO_LINK;
        type = followed != nullptr ? g_file_info_get_file_type(followed) : G_FILE_TYPE_UNKNOWN;
        if (followed != nullptr)
            target = followed;
    }
    const bool writable = InfoFlag(target, G_FILE_ATTRIBUTE_ACCESS_CAN_WRITE, true);
    if (type == G_FILE_TYPE_DIRECTORY) {
        result |= SFGAO_FOLDER;
        if (writable)
            result |= SFGAO_DROPTARGET;
    } else if (type == G_FILE_TYPE_REGULAR) {
        result |= SFGAO_STREAM;
        if (!link && file != nullptr && DesktopLinkUrl(file, info))
            result |= SFGAO_LINK;
    }
    if (!writable)
        result |= SFGAO_READONLY;
    if (g_file_info_get_is_hidden(info))
        result |= SFGAO_GHOSTED | SFGAO_HIDDEN;
    return result;
}

// The SFGAO bits of a file; only those in `mask` are sure to be right (asking
// for fewer reads less: listing a folder needs no access rights).
HRESULT AttributesOfFile(GFile* file, DWORD& attributes, DWORD mask = ~DWORD{0})
{
    const bool access = (mask & kAccessAttributes) != 0;
    GErrorHolder error;
    GObjectPtr<GFileInfo> info(g_file_query_info(file, access ? kItemAttributes : kItemKindAttributes,
                                                 G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.Out()));
    if (!info)
        return HresultFromGError(error.Get());

    GObjectPtr<GFileInfo> followed;
    // A dangling link or a link loop has no target: it is neither folder nor file.
    if (g_file_info_get_is_symlink(info.get()))
        followed.reset(g_file_query_info(file, access ? "standard::type,access::can-write" : "standard::type",
                                         G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    DWORD result = KindAttributes(file, g_file_is_native(file), info.get(), followed.get());
    if (InfoFlag(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_READ, false))
        result |= SFGAO_CANCOPY;
    if (InfoFlag(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_DELETE, false))
        result |= SFGAO_CANDELETE | SFGAO_CANMOVE;
    if (InfoFlag(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_RENAME, false))
        result |= SFGAO_CANRENAME;
    attributes = result;
    return S_OK;
}

// The absolute list of an existing file: its root location, then one name per step down.
HRESULT ListFromFile(GFile* file, LPITEMIDLIST* list)
{
    GErrorHolder error;
    GObjectPtr<GFileInfo> info(g_file_query_info(file, "standard::type", G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.Out()));
    if (!info)
        return HresultFromGError(error.Get());

    std::vector<std::string> names;
    GObjectPtr<GFile> current = RefFile(file);
    for (GObjectPtr<GFile> parent(g_file_get_parent(current.get())); parent; parent.reset(g_file_get_parent(current.get()))) {
        GCharPtr name(g_file_get_basename(current.get()));
        names.emplace_back(name ? name.get() : "");
        current = std::move(parent);
    }
    GCharPtr rootUri(g_file_get_uri(current.get()));

    LPITEMIDLIST result = MakeItemId(ItemIdKind::Location, rootUri.get());
    for (auto name = names.rbegin(); name != names.rend() && result != nullptr; ++name) {
        LPITEMIDLIST id = MakeItemId(ItemIdKind::Name, *name);
        LPITEMIDLIST combined = id != nullptr ? ILCombine(result, id) : nullptr;
        ILFree(id);
        ILFree(result);
        result = combined;
    }
    if (result == nullptr)
        return E_OUTOFMEMORY;
    *list = result;
    return S_OK;
}

// The file a shortcut points to: symbolic links are followed to their end, a
// .desktop link gives its URL.
HRESULT LinkTarget(GFile* link, GObjectPtr<GFile>& target)
{
    GObjectPtr<GFile> current = RefFile(link);
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        GErrorHolder error;
        GObjectPtr<GFileInfo> info(g_file_query_info(current.get(), kLinkAttributes, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.Out()));
        if (!info)
            return HresultFromGError(error.Get());
        if (g_file_info_get_is_symlink(info.get())) {
            const char* text = g_file_info_get_symlink_target(info.get());
            if (text == nullptr)
                return E_FAIL;
            GObjectPtr<GFile> parent(g_file_get_parent(current.get()));
            current.reset(g_file_resolve_relative_path(parent ? parent.get() : current.get(), text));
            continue;
        }
        if (depth > 0) {
            target = std::move(current);
            return S_OK;
        }
        const std::optional<std::string> url = DesktopLinkUrl(current.get(), info.get());
        if (!url)
            return E_FAIL;
        target = FileFromText(*url);
        return target ? S_OK : E_FAIL;
    }
    return HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME);
}

HRESULT ResultFromOrder(int order)
{
    const int16_t sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return static_cast<HRESULT>(static_cast<WORD>(sign));
}

int CompareLocations(std::string_view a, std::string_view b)
{
    const int rankA = PlaceRank(a);
    const int rankB = PlaceRank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    return CompareFileNames(a, b);
}

// Level by level; a list that is a prefix of the other sorts first.
bool CompareLists(LPCITEMIDLIST a, LPCITEMIDLIST b, int& order)
{
    for (;; a = ILNext(a), b = ILNext(b)) {
        const bool aEnded = ILIsEmpty(a);
        const bool bEnded = ILIsEmpty(b);
        if (aEnded || bEnded) {
            order = aEnded == bEnded ? 0 : (aEnded ? -1 : 1);
            return true;
        }
        ItemIdKind kindA, kindB;
        std::string_view payloadA, payloadB;
        if (!ReadItemId(a, kindA, payloadA) || !ReadItemId(b, kindB, payloadB))
            return false;
        if (kindA != kindB)
            order = kindA == ItemIdKind::Location ? -1 : 1;
        else
            order = kindA == ItemIdKind::Location ? CompareLocations(payloadA, payloadB)
                                                  : CompareFileNames(payloadA, payloadB);
        if (order != 0)
            return true;
    }
}

void SetFileSize(WIN32_FIND_DATAW& data, uint64_t size)
{
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

DWORD PlainAttributes(DWORD attributes) { return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL; }

FILETIME FileTimeOf(const struct statx_timestamp& stamp)
{
    return TimespecToFileTime({static_cast<time_t>(stamp.tv_sec), static_cast<long>(stamp.tv_nsec)});
}

// One statx per item (two for a link): a folder of thousands of files is read
// at the speed of the directory itself.
HRESULT FindDataOfPath(const char* path, WIN32_FIND_DATAW& data)
{
    constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
    struct statx found {};
    if (::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, kWanted, &found) != 0)
        return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    DWORD attributes = 0;
    if (S_ISLNK(found.stx_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct statx target {};
        if (::statx(AT_FDCWD, path, 0, kWanted, &target) == 0)
            found = target;
    }
    if (S_ISDIR(found.stx_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (data.cFileName.starts_with(L'.'))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        attributes |= FILE_ATTRIBUTE_READONLY;
    data.dwFileAttributes = PlainAttributes(attributes);
    data.ftLastWriteTime = FileTimeOf(found.stx_mtime);
    data.ftLastAccessTime = FileTimeOf(found.stx_atime);
    data.ftCreationTime = (found.stx_mask & STATX_BTIME) != 0 ? FileTimeOf(found.stx_btime) : data.ftLastWriteTime;
    // Folders and links that lead nowhere have no size of their own.
    SetFileSize(data, S_ISDIR(found.stx_mode) || S_ISLNK(found.stx_mode) ? 0 : found.stx_size);
    return S_OK;
}

FILETIME InfoTime(GFileInfo* info, const char* seconds, const char* microseconds)
{
    const auto whole = static_cast<time_t>(g_file_info_get_attribute_uint64(info, seconds));
    const auto micro = static_cast<long>(g_file_info_get_attribute_uint32(info, microseconds));
    return TimespecToFileTime({whole, micro * 1000});
}

// Files that are not on a local disk (other GIO locations).
HRESULT FindDataOfFile(GFile* file, WIN32_FIND_DATAW& data)
{
    constexpr char kAttributes[] = "standard::type,standard::size,standard::is-hidden,standard::is-symlink,"
                                   "time::modified,time::modified-usec,time::created,time::created-usec,"
                                   "time::access,time::access-usec,access::can-write";
    GErrorHolder error;
    GObjectPtr<GFileInfo> info(g_file_query_info(file, kAttributes, G_FILE_QUERY_INFO_NONE, nullptr, error.Out()));
    if (!info)
        return HresultFromGError(error.Get());
    DWORD attributes = 0;
    const bool folder = g_file_info_get_file_type(info.get()) == G_FILE_TYPE_DIRECTORY;
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (g_file_info_get_is_hidden(info.get()))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (g_file_info_get_is_symlink(info.get()))
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!InfoFlag(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_WRITE, true))
        attributes |= FILE_ATTRIBUTE_READONLY;
    data.dwFileAttributes = PlainAttributes(attributes);
    data.ftLastWriteTime = InfoTime(info.get(), G_FILE_ATTRIBUTE_TIME_MODIFIED, G_FILE_ATTRIBUTE_TIME_MODIFIED_USEC);
    data.ftLastAccessTime = InfoTime(info.get(), G_FILE_ATTRIBUTE_TIME_ACCESS, G_FILE_ATTRIBUTE_TIME_ACCESS_USEC);
    data.ftCreationTime = g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_TIME_CREATED)
                              ? InfoTime(info.get(), G_FILE_ATTRIBUTE_TIME_CREATED, G_FILE_ATTRIBUTE_TIME_CREATED_USEC)
                              : data.ftLastWriteTime;
    SetFileSize(data, folder ? 0 : static_cast<uint64_t>(g_file_info_get_size(info.get())));
    return S_OK;
}

FILETIME InfoTimeNsec(GFileInfo* info, const char* seconds, const char* nanoseconds)
{
    const auto whole = static_cast<time_t>(g_file_info_get_attribute_uint64(info, seconds));
    const auto nano = static_cast<long>(g_file_info_get_attribute_uint32(info, nanoseconds));
    return TimespecToFileTime({whole, nano});
}

// What FindDataOfPath reads, from what a listing read of a local file;
// `followed` as for KindAttributes; `dotName`: the name begins with a dot.
void FindDataOfListed(GFileInfo* info, GFileInfo* followed, bool dotName, WIN32_FIND_DATAW& data)
{
    const bool link = g_file_info_get_is_symlink(info);
    GFileInfo* target = link && followed != nullptr ? followed : info;
    const bool folder = g_file_info_get_file_type(target) == G_FILE_TYPE_DIRECTORY;
    DWORD attributes = 0;
    if (link)
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (dotName)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // A link that leads nowhere cannot be asked whether it may be written.
    if ((!link || followed != nullptr) && !InfoFlag(target, G_FILE_ATTRIBUTE_ACCESS_CAN_WRITE, true))
        attributes |= FILE_ATTRIBUTE_READONLY;
    data.dwFileAttributes = PlainAttributes(attributes);
    data.ftLastWriteTime = InfoTimeNsec(target, G_FILE_ATTRIBUTE_TIME_MODIFIED, G_FILE_ATTRIBUTE_TIME_MODIFIED_NSEC);
    data.ftLastAccessTime = InfoTimeNsec(target, G_FILE_ATTRIBUTE_TIME_ACCESS, G_FILE_ATTRIBUTE_TIME_ACCESS_NSEC);
    data.ftCreationTime = g_file_info_has_attribute(target, G_FILE_ATTRIBUTE_TIME_CREATED)
                              ? InfoTimeNsec(target, G_FILE_ATTRIBUTE_TIME_CREATED, G_FILE_ATTRIBUTE_TIME_CREATED_NSEC)
                              : data.ftLastWriteTime;
    const bool sized = !folder && (!link || followed != nullptr);
    SetFileSize(data, sized ? static_cast<uint64_t>(g_file_info_get_size(target)) : 0);
}

class ListEnumerator final : public ComObject<IEnumIDList> {
public:
    explicit ListEnumerator(std::vector<std::string> locations) : m_locations(std::move(locations)) {}

    HRESULT Next(DWORD count, LPITEMIDLIST* lists, DWORD* fetched) override
    {
        DWORD got = 0;
        for (; got < count && m_next < m_locations.size(); ++got, ++m_next) {
            lists[got] = MakeItemId(ItemIdKind::Location, m_locations[m_next]);
            if (lists[got] == nullptr)
                return FreeFetched(lists, got, fetched);
        }
        if (fetched != nullptr)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }

    static HRESULT FreeFetched(LPITEMIDLIST* lists, DWORD got, DWORD* fetched)
    {
        for (DWORD i = 0; i < got; ++i)
            ILFree(std::exchange(lists[i], nullptr));
        if (fetched != nullptr)
            *fetched = 0;
        return E_OUTOFMEMORY;
    }

private:
    std::vector<std::string> m_locations;
    std::size_t m_next = 0;
};

// A listed entry as GIO read it.
struct ListedInfo {
    GObjectPtr<GFileInfo> info;
    GObjectPtr<GFileInfo> followed;  // a symbolic link's target, when there is one
};

// Reads a listed symbolic link's target into `listed.followed`.
void FollowListedLink(GFile* child, ListedInfo& listed)
{
    listed.followed.reset(g_file_query_info(child, kLinkTargetAttributes, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    // A link that leads nowhere comes back as itself: it has no target.
    if (listed.followed && g_file_info_get_file_type(listed.followed.get()) == G_FILE_TYPE_SYMBOLIC_LINK)
        listed.followed.reset();
}

// Whether a listing with these SHCONTF_* flags lets the entry through.
bool ListingWants(DWORD flags, bool hidden, bool folder)
{
    if (hidden && (flags & SHCONTF_INCLUDEHIDDEN) == 0)
        return false;
    return (flags & (folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)) != 0;
}

bool IsListedFolder(const ListedInfo& listed)
{
    GFileInfo* target = g_file_info_get_is_symlink(listed.info.get()) ? listed.followed.get() : listed.info.get();
    return target != nullptr && g_file_info_get_file_type(target) == G_FILE_TYPE_DIRECTORY;
}

// What NextWithData answers for an entry GIO read. `child` is the entry's
// file, asked only for a .desktop file (to see whether it is a link); for a
// local file, `mayWrite` says whether we may write the entry (a link's target).
HRESULT AnswerOfListed(GFile* child, bool native, bool mayWrite, ListedInfo& listed, LPITEMIDLIST* list,
                       DWORD* attributes, WIN32_FIND_DATAW* data)
{
    GFileInfo* info = listed.info.get();
    const char* name = g_file_info_get_name(info);
    if (native) {
        // Whether we may write it is asked as FindDataOfPath asks it: with
        // the effective rights, of a link's target.
        GFileInfo* target = listed.followed ? listed.followed.get() : info;
        g_file_info_set_attribute_boolean(target, G_FILE_ATTRIBUTE_ACCESS_CAN_WRITE, mayWrite);
    }
    *attributes = KindAttributes(g_str_has_suffix(name, ".desktop") ? child : nullptr, native, info, listed.followed.get());
    WIN32_FIND_DATAW found;
    if (native)
        FindDataOfListed(info, listed.followed.get(), name[0] == '.', found);
    *list = MakeItemId(ItemIdKind::Name, name);
    if (*list == nullptr)
        return E_OUTOFMEMORY;
    *data = std::move(found);
    return S_OK;
}

// faccessat's answer to whether we may write `name` in the folder: only a
// refusal for want of rights counts as no.
bool MayWriteAt(int folder, const char* name)
{
    return ::faccessat(folder, name, W_OK, AT_EACCESS) == 0 || (errno != EACCES && errno != EROFS && errno != EPERM);
}

// Folders of other GIO locations (and local folders that opendir refuses but GIO lists).
class FileEnumerator final : public ComObject<IEnumIDList> {
public:
    // `path`: the folder's local path; null for a folder of another GIO location.
    FileEnumerator(GObjectPtr<GFileEnumerator> enumerator, DWORD flags, const char* path)
        : m_enumerator(std::move(enumerator)), m_flags(flags), m_native(path != nullptr),
          m_folder(path != nullptr ? ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1)
    {
    }
    ~FileEnumerator() override
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    FileEnumerator(const FileEnumerator&) = delete;
    FileEnumerator& operator=(const FileEnumerator&) = delete;

    HRESULT Next(DWORD count, LPITEMIDLIST* lists, DWORD* fetched) override
    {
        DWORD got = 0;
        while (got < count) {
            ListedInfo listed;
            const HRESULT hr = NextWanted(listed);
            if (FAILED(hr) && got == 0) {
                if (fetched != nullptr)
                    *fetched = 0;
                return hr;
            }
            if (hr != S_OK)
                break;
            lists[got] = MakeItemId(ItemIdKind::Name, g_file_info_get_name(listed.info.get()));
            if (lists[got] == nullptr)
                return ListEnumerator::FreeFetched(lists, got, fetched);
            ++got;
        }
        if (fetched != nullptr)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }

    HRESULT NextWithData(LPITEMIDLIST* list, DWORD* attributes, WIN32_FIND_DATAW* data) override
    {
        if (list == nullptr || attributes == nullptr || data == nullptr)
            return E_INVALIDARG;
        *list = nullptr;
        ListedInfo listed;
        const HRESULT hr = NextWanted(listed);
        if (hr != S_OK)
            return hr;
        GFileInfo* info = listed.info.get();
        // Only a .desktop file may be read again (to see whether it is a link).
        GObjectPtr<GFile> child;
        if (g_str_has_suffix(g_file_info_get_name(info), ".desktop"))
            child.reset(g_file_enumerator_get_child(m_enumerator.get(), info));
        return AnswerOfListed(child.get(), m_native, m_native && MayWrite(info), listed, list, attributes, data);
    }

private:
    // S_OK with the next item the flags let through, S_FALSE at the end.
    HRESULT NextWanted(ListedInfo& listed)
    {
        for (;;) {
            GErrorHolder error;
            listed.info.reset(g_file_enumerator_next_file(m_enumerator.get(), nullptr, error.Out()));
            if (!listed.info)
                return error.Get() != nullptr ? HresultFromGError(error.Get()) : S_FALSE;
            listed.followed.reset();
            GFileInfo* info = listed.info.get();
            if (g_file_info_get_is_hidden(info) && (m_flags & SHCONTF_INCLUDEHIDDEN) == 0)
                continue;
            if (g_file_info_get_is_symlink(info)) {
                GObjectPtr<GFile> child(g_file_enumerator_get_child(m_enumerator.get(), info));
                FollowListedLink(child.get(), listed);
            }
            if (ListingWants(m_flags, g_file_info_get_is_hidden(info), IsListedFolder(listed)))
                return S_OK;
        }
    }

    bool MayWrite(GFileInfo* info) const
    {
        if (m_folder >= 0)
            return MayWriteAt(m_folder, g_file_info_get_name(info));
        GObjectPtr<GFile> child(g_file_enumerator_get_child(m_enumerator.get(), info));
        GCharPtr path(g_file_get_path(child.get()));
        return path ? MayWriteAt(AT_FDCWD, path.get()) : true;
    }

    GObjectPtr<GFileEnumerator> m_enumerator;
    DWORD m_flags;
    bool m_native;
    int m_folder;  // the folder's descriptor, for asking about its entries
};

// Whether a security module may refuse a write that the permission bits
// allow when faccessat asks (SELinux and Smack check every inode); the
// others named in the kernel's list decide when a file is opened. Asked once.
bool SecurityModuleChecksAccess()
{
    static const bool checks = [] {
        char* text = nullptr;
        if (g_file_get_contents("/sys/kernel/security/lsm", &text, nullptr, nullptr)) {
            GCharPtr owned(text);
            const std::string_view modules(text);
            return modules.find("selinux") != std::string_view::npos || modules.find("smack") != std::string_view::npos;
        }
        // Without the security file system mounted, their own file systems tell.
        return ::access("/sys/fs/selinux", F_OK) == 0 || ::access("/sys/fs/smackfs", F_OK) == 0;
    }();
    return checks;
}

// Whether a write permission on the folder's file system is decided by the
// permission bits alone: a writable mount of a local file system that has no
// permission check of its own (network, FUSE, overlay and btrfs, whose
// read-only snapshots refuse writes, are not among them).
bool BitsDecideWrites(int folder)
{
    struct statfs system {};
    if (SecurityModuleChecksAccess() || ::fstatfs(folder, &system) != 0 || (system.f_flags & ST_RDONLY) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Local folders, read as `ls -l` reads them: one statx per entry (a link's
// target and whether we may write take one more only where the answer is not
// in it). What each entry gives is what GIO's enumerator gives (see
// FileEnumerator); the odd entries (links, .desktop files, lost+found, entries
// statx cannot read) are read through GIO as it reads them.
class LocalEnumerator final : public ComObject<IEnumIDList> {
public:
    // Takes over the open `folder`; `file` is the folder's GFile.
    LocalEnumerator(DIR* folder, GObjectPtr<GFile> file, DWORD flags)
        : m_dir(folder), m_folder(::dirfd(folder)), m_file(std::move(file)), m_flags(flags),
          m_bitsDecideWrites(BitsDecideWrites(m_folder)), m_user(::geteuid())
    {
        ReadHiddenNames();
    }
    ~LocalEnumerator() override
    {
        // The thread reading ahead uses the folder until it ends.
        if (m_ahead.valid())
            m_ahead.wait();
        ::closedir(m_dir);
    }
    LocalEnumerator(const LocalEnumerator&) = delete;
    LocalEnumerator& operator=(const LocalEnumerator&) = delete;

    HRESULT Next(DWORD count, LPITEMIDLIST* lists, DWORD* fetched) override
    {
        DWORD got = 0;
        while (got < count) {
            DWORD attributes = 0;
            const HRESULT hr = NextEntry(&lists[got], &attributes, nullptr);
            if (FAILED(hr) && got == 0) {
                if (fetched != nullptr)
                    *fetched = 0;
                return hr;
            }
            if (hr == E_OUTOFMEMORY)
                return ListEnumerator::FreeFetched(lists, got, fetched);
            if (hr != S_OK)
                break;
            ++got;
        }
        if (fetched != nullptr)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }

    HRESULT NextWithData(LPITEMIDLIST* list, DWORD* attributes, WIN32_FIND_DATAW* data) override
    {
        if (list == nullptr || attributes == nullptr || data == nullptr)
            return E_INVALIDARG;
        return NextEntry(list, attributes, data);
    }

private:
    // GIO reads a folder in chunks of this many names, each in the order of
    // their inodes (on a spinning disk, the order of their records): the
    // entries come in the same order as through GIO.
    static constexpr std::size_t kChunk = 1000;
    // Below this many entries, a second thread costs more than it saves.
    static constexpr std::size_t kStatsPerThread = 128;
    static constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;

    // What a listing keeps of an entry's statx: a quarter of the whole
    // record, so that a chunk's entries take a quarter of the memory the
    // thread handed them has to touch.
    struct Found {
        std::uint64_t size = 0;
        FILETIME written{};
        FILETIME accessed{};
        FILETIME created{};  // the write time where the file system keeps no birth time
        uid_t uid = 0;
        mode_t mode = 0;
        bool immutableKnown = false;
        bool immutable = false;

        static Found Of(const struct statx& full)
        {
            Found found;
            found.size = full.stx_size;
            found.written = FileTimeOf(full.stx_mtime);
            found.accessed = FileTimeOf(full.stx_atime);
            found.created = (full.stx_mask & STATX_BTIME) != 0 ? FileTimeOf(full.stx_btime) : found.written;
            found.uid = full.stx_uid;
            found.mode = full.stx_mode;
            found.immutableKnown = (full.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0;
            found.immutable = (full.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
            return found;
        }
    };

    struct Name {
        ino_t inode;
        std::string name;
        // What statx read of the entry; the error it met (0: none, -1: the
        // entry is read through GIO only).
        Found found{};
        int statError = -1;
    };

    // Names read from the folder in one go, each with what statx read of it.
    struct Chunk {
        std::vector<Name> names;
        int readError = 0;  // what ended the reading, when it failed
        bool ended = false;
    };

    // S_OK with the next entry the flags let through (`data` null: its list
    // only), S_FALSE at the end.
    HRESULT NextEntry(LPITEMIDLIST* list, DWORD* attributes, WIN32_FIND_DATAW* data)
    {
        *list = nullptr;
        for (;;) {
            if (m_next == m_names.size() && !ReadChunk())
                return m_readError != 0 ? HRESULT_FROM_WIN32(Win32ErrorFromErrno(m_readError)) : S_FALSE;
            const Name& entry = m_names[m_next++];
            const std::string& name = entry.name;
            const Found& found = entry.found;
            const bool read = entry.statError == 0;
            if (entry.statError == ENOENT)
                continue;  // gone since the folder was read: GIO passes it over too
            if (!read || S_ISLNK(found.mode)) {
                const HRESULT hr = NextThroughGio(name, list, attributes, data);
                if (hr == S_FALSE)
                    continue;
                return hr;
            }
            // Most folders have no ".hidden" list: no name is hashed for nothing.
            const bool hidden = name[0] == '.' || (!m_hiddenNames.empty() && m_hiddenNames.contains(name));
            const bool folder = S_ISDIR(found.mode);
            if (!ListingWants(m_flags, hidden, folder))
                continue;
            *list = MakeItemId(ItemIdKind::Name, name);
            if (*list == nullptr)
                return E_OUTOFMEMORY;
            if (data == nullptr)
                return S_OK;
            const bool writable = MayWrite(name, found);
            DWORD kind = SFGAO_FILESYSTEM | SFGAO_HASPROPSHEET;
            if (folder)
                kind |= writable ? SFGAO_FOLDER | SFGAO_DROPTARGET : SFGAO_FOLDER;
            else if (S_ISREG(found.mode))
                kind |= SFGAO_STREAM;
            if (!writable)
                kind |= SFGAO_READONLY;
            if (hidden)
                kind |= SFGAO_GHOSTED | SFGAO_HIDDEN;
            *attributes = kind;
            DWORD plain = 0;
            if (folder)
                plain |= FILE_ATTRIBUTE_DIRECTORY;
            if (name[0] == '.')
                plain |= FILE_ATTRIBUTE_HIDDEN;
            if (!writable)
                plain |= FILE_ATTRIBUTE_READONLY;
            data->dwFileAttributes = PlainAttributes(plain);
            data->ftLastWriteTime = found.written;
            data->ftLastAccessTime = found.accessed;
            data->ftCreationTime = found.created;
            SetFileSize(*data, folder ? 0 : found.size);
            return S_OK;
        }
    }

    // Links (their targets), .desktop files (they may be links), lost+found
    // (hidden at the root of a mount) and entries statx cannot read are read
    // as GIO reads them. S_FALSE: passed over.
    HRESULT NextThroughGio(const std::string& name, LPITEMIDLIST* list, DWORD* attributes, WIN32_FIND_DATAW* data)
    {
        GObjectPtr<GFile> child(g_file_get_child(m_file.get(), name.c_str()));
        ListedInfo listed;
        GErrorHolder error;
        listed.info.reset(g_file_query_info(child.get(), kEnumerationAttributes, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS,
                                            nullptr, error.Out()));
        if (!listed.info) {
            if (g_error_matches(error.Get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
                return S_FALSE;
            return HresultFromGError(error.Get());
        }
        GFileInfo* info = listed.info.get();
        if (g_file_info_get_is_symlink(info))
            FollowListedLink(child.get(), listed);
        if (!ListingWants(m_flags, g_file_info_get_is_hidden(info), IsListedFolder(listed)))
            return S_FALSE;
        if (data == nullptr) {
            *list = MakeItemId(ItemIdKind::Name, name);
            return *list != nullptr ? S_OK : E_OUTOFMEMORY;
        }
        return AnswerOfListed(child.get(), true, MayWriteAt(m_folder, name.c_str()), listed, list, attributes, data);
    }

    static bool IsOdd(const std::string& name) { return name == "lost+found" || name.ends_with(".desktop"); }

    // The permission bits answer for the owner with the owner's write bit, on
    // a file system where they decide and of a file not immutable; the kernel
    // is asked everything else.
    bool MayWrite(const std::string& name, const Found& found) const
    {
        if (m_bitsDecideWrites && found.immutableKnown && !found.immutable && found.uid == m_user &&
            (found.mode & S_IWUSR) != 0)
            return true;
        return MayWriteAt(m_folder, name.c_str());
    }

    // The next chunk of the folder. While the caller works through one
    // chunk, the next is read and its entries stat'ed on another thread: the
    // listing's system calls overlap the caller's work on what they gave.
    bool ReadChunk()
    {
        m_names.clear();
        m_next = 0;
        if (m_ended)
            return false;
        Chunk chunk = m_ahead.valid() ? m_ahead.get() : ReadNames();
        m_names = std::move(chunk.names);
        m_readError = chunk.readError;
        m_ended = chunk.ended;
        if (!m_ended) {
            try {
                m_ahead = std::async(std::launch::async, [this] { return ReadNames(); });
            } catch (const std::system_error&) {
                // No thread to spare: the next chunk is read when it is asked for.
            }
        }
        return !m_names.empty();
    }

    // Reads up to kChunk names (only the folder and its read position are
    // used: one thread at a time) and stats them.
    Chunk ReadNames() const
    {
        Chunk chunk;
        chunk.names.reserve(kChunk);
        while (chunk.names.size() < kChunk) {
            errno = 0;
            const dirent* entry = ::readdir(m_dir);
            if (entry == nullptr) {
                chunk.readError = errno;
                chunk.ended = true;
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            chunk.names.push_back({entry->d_ino, name});
        }
        std::sort(chunk.names.begin(), chunk.names.end(),
                  [](const Name& a, const Name& b) { return a.inode < b.inode; });
        Stat(chunk.names);
        return chunk;
    }

    // One statx per entry, most of a listing's time: a large chunk's entries
    // are read on the cores this process may use, each core a run of them.
    void Stat(std::vector<Name>& names) const
    {
        RunInShares(names.size(), ThreadsFor(names.size(), kStatsPerThread),
                    [&](std::size_t first, std::size_t last, std::size_t) {
                        for (std::size_t i = first; i < last; ++i) {
                            Name& entry = names[i];
                            if (IsOdd(entry.name))
                                continue;
                            struct statx full {};
                            const int read = ::statx(m_folder, entry.name.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &full);
                            entry.statError = read == 0 ? 0 : errno;
                            if (read == 0)
                                entry.found = Found::Of(full);
                        }
                    });
    }

    // The names the folder's ".hidden" file lists, one a line, as GIO reads them.
    void ReadHiddenNames()
    {
        const int file = ::openat(m_folder, ".hidden", O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return;
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        ::close(file);
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find('\n', start);
            m_hiddenNames.insert(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    DIR* m_dir;
    int m_folder;
    GObjectPtr<GFile> m_file;
    DWORD m_flags;
    bool m_bitsDecideWrites;
    uid_t m_user;
    std::unordered_set<std::string> m_hiddenNames;
    std::vector<Name> m_names;
    std::size_t m_next = 0;
    bool m_ended = false;
    int m_readError = 0;
    // The next chunk, being read on another thread (none: not started).
    std::future<Chunk> m_ahead;
};

// The desktop root (no file) or a folder of files (a directory's GFile).
class GioFolder final : public ComObject<IShellFolder> {
public:
    // Takes over `absolute`.
    GioFolder(GObjectPtr<GFile> file, LPITEMIDLIST absolute) : m_file(std::move(file)), m_absolute(absolute) {}
    ~GioFolder() override { ILFree(m_absolute); }

    HRESULT ParseDisplayName(const std::wstring& name, DWORD* eaten, LPITEMIDLIST* list, DWORD* attributes) override
    {
        if (list == nullptr)
            return E_INVALIDARG;
        *list = nullptr;
        if (!IsDesktop())
            return E_NOTIMPL;
        GObjectPtr<GFile> file = FileFromText(WideToFileName(name));
        if (!file)
            return E_INVALIDARG;
        const HRESULT hr = ListFromFile(file.get(), list);
        if (FAILED(hr))
            return hr;
        if (eaten != nullptr)
            *eaten = static_cast<DWORD>(name.size());
        if (attributes != nullptr && *attributes != 0) {
            DWORD found = 0;
            if (SUCCEEDED(AttributesOfFile(file.get(), found)))
                *attributes &= found;
        }
        return S_OK;
    }

    HRESULT EnumObjects(DWORD flags, IEnumIDList** enumerator) override
    {
        if (enumerator == nullptr)
            return E_INVALIDARG;
        *enumerator = nullptr;
        if (IsDesktop()) {
            std::vector<std::string> locations;
            if ((flags & SHCONTF_FOLDERS) != 0)
                for (Place& place : ListPlaces())
                    locations.push_back(std::move(place.uri));
            *enumerator = new ListEnumerator(std::move(locations));
            return S_OK;
        }
        GCharPtr path(g_file_get_path(m_file.get()));
        if (path) {
            if (DIR* folder = ::opendir(path.get())) {
                *enumerator = new LocalEnumerator(folder, RefFile(m_file.get()), flags);
                return S_OK;
            }
            // GIO says why the folder cannot be read, as it always did.
        }
        GErrorHolder error;
        GObjectPtr<GFileEnumerator> files(g_file_enumerate_children(m_file.get(), kEnumerationAttributes,
                                                                    G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.Out()));
        if (!files)
            return HresultFromGError(error.Get());
        *enumerator = new FileEnumerator(std::move(files), flags, path.get());
        return S_OK;
    }

    HRESULT BindToObject(LPCITEMIDLIST list, IShellFolder** folder) override
    {
        if (folder == nullptr)
            return E_INVALIDARG;
        *folder = nullptr;
        GObjectPtr<GFile> file = ILIsEmpty(list) ? nullptr : Resolve(list);
        if (!file)
            return E_INVALIDARG;
        GErrorHolder error;
        GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), "standard::type", G_FILE_QUERY_INFO_NONE, nullptr, error.Out()));
        if (!info)
            return HresultFromGError(error.Get());
        if (g_file_info_get_file_type(info.get()) != G_FILE_TYPE_DIRECTORY)
            return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
        LPITEMIDLIST absolute = ILCombine(m_absolute, list);
        if (absolute == nullptr)
            return E_OUTOFMEMORY;
        *folder = new GioFolder(std::move(file), absolute);
        return S_OK;
    }

    HRESULT CompareIDs(int32_t, LPCITEMIDLIST a, LPCITEMIDLIST b) override
    {
        if (IsDesktop() && !ILIsEmpty(a) && !ILIsEmpty(b)) {
            // Two lists through different places may name the same object.
            GObjectPtr<GFile> fileA = Resolve(a);
            GObjectPtr<GFile> fileB = Resolve(b);
            if (fileA && fileB && g_file_equal(fileA.get(), fileB.get()))
                return ResultFromOrder(0);
        }
        int order = 0;
        return CompareLists(a, b, order) ? ResultFromOrder(order) : E_INVALIDARG;
    }

    // Children of one level named on disk compare by their names alone.
    bool NameOrderKeys(const std::vector<LPCITEMIDLIST>& lists, std::vector<NameOrderKey>& keys) override
    {
        if (IsDesktop())
            return false;
        std::vector<std::string_view> names;
        names.reserve(lists.size());
        for (LPCITEMIDLIST list : lists) {
            ItemIdKind kind;
            std::string_view name;
            if (ILIsEmpty(list) || !ReadItemId(list, kind, name) || kind != ItemIdKind::Name ||
                !ILIsEmpty(ILNext(list)))
                return false;
            names.push_back(name);
        }
        return FileNameOrderKeys(names, keys);
    }

    HRESULT GetAttributesOf(UINT count, const LPCITEMIDLIST* lists, DWORD* attributes) override
    {
        if (attributes == nullptr || (count > 0 && lists == nullptr))
            return E_INVALIDARG;
        // Only the places below the desktop can be removable: asking that of a
        // folder's children reads nothing (a drive is never spun up to answer it).
        if (!IsDesktop() && count > 0 && (*attributes & ~SFGAO_REMOVABLE) == 0) {
            *attributes = 0;
            return S_OK;
        }
        DWORD common = ~DWORD{0};
        for (UINT i = 0; i < count; ++i) {
            DWORD found = 0;
            const HRESULT hr = AttributesOf(lists[i], *attributes, found);
            if (FAILED(hr))
                return hr;
            common &= found;
        }
        if (count > 0)
            *attributes &= common;
        return S_OK;
    }

    HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, std::wstring* name) override
    {
        if (name == nullptr)
            return E_INVALIDARG;
        const bool forParsing = (flags & SHGDN_FORPARSING) != 0;
        if (IsDesktop() && ILIsEmpty(list)) {
            if (forParsing)
                return E_FAIL;  // the root is not a file-system object
            *name = kDesktopRootName;
            return S_OK;
        }
        GObjectPtr<GFile> file = Resolve(list);
        if (!file)
            return E_INVALIDARG;
        if (forParsing && (flags & SHGDN_INFOLDER) == 0) {
            *name = FileParseName(file.get());
            return S_OK;
        }
        if (!forParsing && IsDesktop() && ILGetCount(list) == 1) {
            GCharPtr uri(g_file_get_uri(file.get()));
            if (std::optional<Place> place = FindPlace(uri.get())) {
                *name = place->name;
                return S_OK;
            }
        }
        GCharPtr basename(g_file_get_basename(file.get()));
        *name = FileNameToWide(basename.get());
        return S_OK;
    }

    HRESULT GetCurFolder(LPITEMIDLIST* list) override
    {
        if (list == nullptr)
            return E_INVALIDARG;
        *list = ILClone(m_absolute);
        return *list != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT ResolveLink(LPCITEMIDLIST list, LPITEMIDLIST* target) override
    {
        if (target == nullptr)
            return E_INVALIDARG;
        *target = nullptr;
        GObjectPtr<GFile> link = ILIsEmpty(list) ? nullptr : Resolve(list);
        if (!link)
            return E_INVALIDARG;
        GObjectPtr<GFile> file;
        const HRESULT hr = LinkTarget(link.get(), file);
        return FAILED(hr) ? hr : ListFromFile(file.get(), target);
    }

    // The file that `list` names below this folder; null when it names none.
    GObjectPtr<GFile> File(LPCITEMIDLIST list) const { return ILIsEmpty(list) ? nullptr : Resolve(list); }

    HRESULT SetNameOf(LPCITEMIDLIST list, const std::wstring& name, DWORD, LPITEMIDLIST* newList) override
    {
        if (newList == nullptr)
            return E_INVALIDARG;
        *newList = nullptr;
        const std::string newName = WideToFileName(name);
        ItemIdKind kind;
        std::string oldName;
        if (ILIsEmpty(list) || !IsChildName(newName) || !ReadItemId(ILFindLastID(list), kind, oldName) ||
            kind != ItemIdKind::Name)
            return E_INVALIDARG;
        GObjectPtr<GFile> file = Resolve(list);
        GObjectPtr<GFile> parent(file ? g_file_get_parent(file.get()) : nullptr);
        if (!parent)
            return E_INVALIDARG;
        if (newName != oldName) {
            const HRESULT hr = Rename(file.get(), parent.get(), newName);
            if (FAILED(hr))
                return hr;
        }
        LPITEMIDLIST head = ILCloneFirst(list, ILGetCount(list) - 1);
        LPITEMIDLIST id = MakeItemId(ItemIdKind::Name, newName);
        *newList = head != nullptr && id != nullptr ? ILCombine(head, id) : nullptr;
        ILFree(head);
        ILFree(id);
        return *newList != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    // A native file is renamed in one step that refuses an existing name (GIO
    // checks first and renames after, which leaves a window).
    static HRESULT Rename(GFile* file, GFile* parent, const std::string& newName)
    {
        GCharPtr from(g_file_get_path(file));
        GObjectPtr<GFile> target(g_file_get_child(parent, newName.c_str()));
        GCharPtr to(g_file_get_path(target.get()));
        if (from && to) {
            if (MoveFileNoReplace(FileNameToWide(from.get()), FileNameToWide(to.get())))
                return S_OK;
            return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
        }
        GErrorHolder error;
        GObjectPtr<GFile> renamed(g_file_set_display_name(file, newName.c_str(), nullptr, error.Out()));
        return renamed ? S_OK : HresultFromGError(error.Get());
    }

    bool IsDesktop() const { return !m_file; }

    GObjectPtr<GFile> Resolve(LPCITEMIDLIST list) const
    {
        return IsDesktop() ? FileFromAbsoluteList(list) : ChildFile(m_file.get(), list);
    }

    HRESULT AttributesOf(LPCITEMIDLIST list, DWORD mask, DWORD& attributes) const
    {
        if (IsDesktop() && ILIsEmpty(list)) {
            attributes = SFGAO_FOLDER;
            return S_OK;
        }
        GObjectPtr<GFile> file = Resolve(list);
        if (!file)
            return E_INVALIDARG;
        const HRESULT hr = AttributesOfFile(file.get(), attributes, mask);
        if (SUCCEEDED(hr) && IsDesktop() && ILGetCount(list) == 1) {
            GCharPtr uri(g_file_get_uri(file.get()));
            std::optional<Place> place = FindPlace(uri.get());
            if (place && place->removable)
                attributes |= SFGAO_REMOVABLE;
        }
        return hr;
    }

    GObjectPtr<GFile> m_file;
    LPITEMIDLIST m_absolute;
};

} // namespace

HRESULT SHGetDesktopFolder(IShellFolder** desktop)
{
    if (desktop == nullptr)
        return E_INVALIDARG;
    LPITEMIDLIST root = ILCloneFirst(nullptr, 0);
    if (root == nullptr)
        return E_OUTOFMEMORY;
    *desktop = new GioFolder(nullptr, root);
    return S_OK;
}

bool SHGetPathFromIDListW(LPCITEMIDLIST list, std::wstring& path)
{
    GObjectPtr<GFile> file = FileFromAbsoluteList(list);
    if (!file)
        return false;
    GCharPtr native(g_file_get_path(file.get()));
    if (!native)
        return false;
    path = FileNameToWide(native.get());
    return true;
}

HRESULT SHGetDataFromIDListW(IShellFolder* folder, LPCITEMIDLIST list, int format, WIN32_FIND_DATAW* data)
{
    if (folder == nullptr || data == nullptr || format != SHGDFIL_FINDDATA)
        return E_INVALIDARG;
    GObjectPtr<GFile> file;
    if (auto* gioFolder = dynamic_cast<GioFolder*>(folder))
        file = gioFolder->File(list);
    else if (std::wstring name; SUCCEEDED(folder->GetDisplayNameOf(list, SHGDN_FORPARSING, &name)))
        file = FileFromText(WideToFileName(name));
    if (!file)
        return E_INVALIDARG;
    WIN32_FIND_DATAW found;
    GCharPtr basename(g_file_get_basename(file.get()));
    found.cFileName = FileNameToWide(basename.get());
    GCharPtr path(g_file_get_path(file.get()));
    const HRESULT hr = path ? FindDataOfPath(path.get(), found) : FindDataOfFile(file.get(), found);
    if (SUCCEEDED(hr))
        *data = std::move(found);
    return hr;
}

std::wstring FileUriOf(const std::wstring& path)
{
    if (path.empty() || path.front() != L'/')
        return {};
    return Utf8ToWide(PathToUri(WideToFileName(path).c_str()));
}

std::wstring StorableParseName(const std::wstring& name)
{
    const std::string bytes = WideToFileName(name);
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
        return name;
    GObjectPtr<GFile> file = FileFromText(bytes);
    if (!file)
        return name;
    GCharPtr uri(g_file_get_uri(file.get()));
    return Utf8ToWide(uri.get());
}

std::string UriListOf(const std::vector<std::wstring>& names)
{
    std::string list;
    for (const std::wstring& name : names) {
        GObjectPtr<GFile> file = FileFromText(WideToFileName(name));
        if (!file)
            continue;
        GCharPtr uri(g_file_get_uri(file.get()));
        list.append(uri.get()).append("\r\n");
    }
    return list;
}

std::vector<std::wstring> NamesOfUriList(const std::string& list)
{
    std::vector<std::wstring> names;
    GStrvPtr uris(g_uri_list_extract_uris(list.c_str()));
    for (char** uri = uris.get(); uri != nullptr && *uri != nullptr; ++uri) {
        GObjectPtr<GFile> file(g_file_new_for_uri(*uri));
        names.push_back(FileParseName(file.get()));
    }
    return names;
}

bool NamesOfCopiedFiles(const std::string& text, std::vector<std::wstring>& names, bool& cut)
{
    const std::size_t lineEnd = text.find('\n');
    const std::string verb = text.substr(0, lineEnd);
    if (verb != "copy" && verb != "cut")
        return false;
    cut = verb == "cut";
    names = lineEnd == std::string::npos ? std::vector<std::wstring>{} : NamesOfUriList(text.substr(lineEnd + 1));
    return !names.empty();
}

HRESULT SHGetSpecialFolderLocation(int folder, LPITEMIDLIST* list)
{
    if (list == nullptr)
        return E_INVALIDARG;
    *list = nullptr;
    const char* path = nullptr;
    if (folder == CSIDL_DESKTOP) {
        *list = ILCloneFirst(nullptr, 0);
        return *list != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    if (folder == CSIDL_DRIVES) {
        path = "/";
    } else if (folder == CSIDL_PERSONAL) {
        path = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        if (path == nullptr)
            path = g_get_home_dir();
    } else if (folder == CSIDL_MYPICTURES || folder == CSIDL_MYMUSIC || folder == CSIDL_MYVIDEO ||
               folder == CSIDL_DESKTOPDIRECTORY) {
        const GUserDirectory directory = folder == CSIDL_MYPICTURES ? G_USER_DIRECTORY_PICTURES
                                         : folder == CSIDL_MYMUSIC  ? G_USER_DIRECTORY_MUSIC
                                         : folder == CSIDL_MYVIDEO  ? G_USER_DIRECTORY_VIDEOS
                                                                    : G_USER_DIRECTORY_DESKTOP;
        path = g_get_user_special_dir(directory);
        if (path == nullptr)
            return E_FAIL;
    } else {
        return E_INVALIDARG;
    }
    GObjectPtr<GFile> file(g_file_new_for_path(path));
    return ListFromFile(file.get(), list);
}

} // namespace QV::Platform
