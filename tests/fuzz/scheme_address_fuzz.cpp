// Fuzzes what the program's URL scheme makes of an address a web view hands
// it: the split into page name and query, the query's values (read back as
// they were written), and the file names the pages serve from the templates
// folder, which never lead outside it ("..", absolute names, a link out).
// The input is an address, and also a query on its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_handle.h"
#include "platform/internet_protocol.h"
#include "platform/text.h"
#include "web/plug_protocol.h"
#include "web/template_sets.h"
#include "web/url_properties.h"

namespace {

namespace fs = std::filesystem;

// A templates folder with a file, a sub-folder, a link inside and a link out
// to a file beside the folder; made on first use and removed at exit.
struct TemplatesFixture {
    TemplatesFixture()
    {
        char pattern[] = "/tmp/qv-scheme-fuzz-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "t" / "sub");
        for (const fs::path& file : {root / "secret.txt", root / "t" / "a.css", root / "t" / "sub" / "b.txt"})
            std::ofstream(file) << "text";
        fs::create_symlink(root / "t" / "a.css", root / "t" / "in.css");
        fs::create_symlink(root / "secret.txt", root / "t" / "out.txt");
        folder = QV::Platform::ResolvePath(QV::Platform::FileNameToWide((root / "t").string())) + L"/";
    }
    ~TemplatesFixture()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    // Resolved, with its trailing '/'.
    std::wstring folder;
};

const std::wstring& TemplatesFolder()
{
    static const TemplatesFixture fixture;
    return fixture.folder;
}

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void CheckQuery(const std::wstring& query)
{
    CURLProperties properties;
    properties.FromString(query);
    const std::wstring text = properties.ToString();
    CURLProperties again;
    again.FromString(text);
    Check(again.ToString() == text);

    int number = 0;
    DWORD colour = 0;
    properties.ReadInt(L"idx", number);
    properties.ReadDword(L"bg", colour);
    for (const wchar_t* key : {L"name", L"Name", L"loc"}) {
        std::wstring name;
        if (!properties.ReadString(key, name))
            continue;
        const std::wstring path = QV::ResolveTemplateFile(TemplatesFolder(), name);
        Check(path.empty() || (path.starts_with(TemplatesFolder()) && path.size() > TemplatesFolder().size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::wstring input = QV::Platform::FileNameToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    std::wstring page;
    std::wstring query;
    const HRESULT parsed = CPlugProtocol::ParseUrl(input, page, query);
    if (parsed == S_OK) {
        Check(!page.empty() && page.find(L'?') == std::wstring::npos);
        CheckQuery(query);
    } else {
        Check(parsed == INET_E_INVALID_URL && page.empty() && query.empty());
    }
    CheckQuery(input);
    return 0;
}
