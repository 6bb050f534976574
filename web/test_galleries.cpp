/*
 * Writes the open folder as two galleries per template set and builds the HTML index that links
 * them. Run lists the folders of all galleries in m_galleryFolders before it writes the first one,
 * and WriteGallery hands that list to the tool of each gallery. Run only returns the index as
 * text: the caller stores it with WriteReport afterwards, under kReportName in the same folder,
 * because the galleries already carry that address as their Home. The rows of the two kinds are
 * gathered apart, so the index shows the auxiliary galleries last.
 */
#include "web/test_galleries.h"

#include "base/file.h"
#include "base/path_helpers.h"
#include "base/status.h"
#include "base/text_format.h"
#include "base/xml_escape.h"
#include "formats/image_loader_registry.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"
#include "tools/run_outputs.h"
#include "tools/tool_wizard.h"
#include "web/self_tests.h"
#include "web/tool_web.h"
#include "web/web_page.h"
#include "web/web_settings.h"

namespace {

// The steps the progress shows for a run.
constexpr int kProgressSteps = 5;
// A table row linking a written gallery's entry page.
std::wstring GalleryRow(const std::wstring& prefix, const std::wstring& name, const std::wstring& page)
{
    // The address is relative to the report: the prefix "Auxiliary/", the set "Blue" and the page
    // "p.html" give "Auxiliary/Blue/p.html". It is escaped for a URL here and for HTML in the next
    // step.
    const std::wstring address = QV::PathToUrl(prefix + name + L"/" + page);
    return QV::Format(L"<tr><td><a href='%s'>%s</a></td></tr>\n", QV::XmlEscape(address), QV::XmlEscape(name));
}

} // namespace

CTestGalleries::CTestGalleries(FolderState& folders, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache,
                               std::wstring templatesFolder)
    : m_folders(folders), m_registry(registry), m_cache(cache), m_templatesFolder(std::move(templatesFolder))
{
}

std::wstring CTestGalleries::OutputFolderOf(const std::wstring& typed)
{
    // Empty input stays empty so that Run refuses it; with a '/' added it would name the root of
    // the file system.
    if (typed.empty() || typed.back() == L'/' || typed.back() == L'\\')
        return typed;
    return typed + L"/";
}

std::wstring CTestGalleries::DefaultOutputFolder()
{
    std::wstring folder = QV::GetDefaultOutputFolder();
    QV::AppendPath(folder, L"Tests");
    return folder;
}

std::wstring CTestGalleries::WriteGallery(int index, const std::wstring& name, const std::wstring& folder,
                                          bool auxFolder, const std::wstring& reportPath, QV::IStatus& status)
{
    CWebSettings settings;
    // The index must be a position in the sorted ".ini" list of the same templates folder, as Run
    // passes it.
    settings.TemplateSelection = index;
    CToolWeb tool(m_folders, m_registry, m_cache, settings, m_templatesFolder);
    // When the registry has no "JPG", SetThumbnailFormat ignores the null and Process looks for a
    // format by the tool's Type.
    tool.SetThumbnailFormat(m_registry.FindByKey(L"JPG"));
    tool.CToolWizardBase::Recurse = true;
    tool.Home = QV::Platform::FileUriOf(reportPath);
    tool.ThumbCX = 160;
    tool.ThumbCY = 160;
    std::wstring page = name;
    QV::MakeWebSafeFileName(page);
    tool.OutputFile = page + L".html";
    // This must be the folder that Run has just made for the set. It keeps the set's name
    // unchanged; only the page's name is made web-safe.
    tool.OutputFolder = folder + name + L"/";
    tool.AuxFolder = auxFolder;
    // No gallery is walked as a part of another: the open folder may hold the
    // test's folder.
    for (const std::wstring& gallery : m_galleryFolders)
        tool.GetRunOutputs().AddOutputFolder(gallery);
    tool.Process(status);
    // Asked after Process, which clears the index names chosen before and settles them anew.
    return tool.IndexFileName(-1);
}

std::optional<std::wstring> CTestGalleries::Run(const std::wstring& outputFolder, QV::IStatus& status)
{
    if (!QV::OutputFolderProblem(outputFolder).empty())
        return std::nullopt;
    QV::CreateFolderPath(outputFolder);
    // Plain concatenation, so the folder must end in its separator: "/out" would give
    // "/outindex.html".
    const std::wstring reportPath = outputFolder + kReportName;
    std::wstring report = L"<html><body>";
    report += L"<H1>Quorvandale Gallery Test</H1>\n";
    report += ReportDateLines();
    status.Progress(0, kProgressSteps);

    report += L"<p><h2>Galleries Test</h2></p>\n";
    std::wstring beside;
    std::wstring auxiliary;
    const std::wstring auxiliaryFolder = outputFolder + kAuxiliaryFolder + L"/";
    const std::vector<std::wstring> sets = QV::ListTemplateFiles(m_templatesFolder, L".ini");
    // The report's folder too: its index is no picture of a gallery either.
    m_galleryFolders = {outputFolder, auxiliaryFolder};
    // A gallery folder left by an earlier run may lie in the open folder, so even the first
    // gallery must know the folders of the later ones. The name is a copy because GetFileTitle
    // changes it in place.
    for (std::wstring name : sets) {
        QV::GetFileTitle(name);
        m_galleryFolders.push_back(outputFolder + name);
    }
    for (std::size_t index = 0; index < sets.size(); ++index) {
        std::wstring name = sets[index];
        QV::GetFileTitle(name);
        const int selection = static_cast<int>(index);
        // Every gallery would fail alike, each with its own box.
        if (!QV::MakeOutputFolderOrSay(outputFolder + name + L"/"))
            return std::nullopt;
        const std::wstring page = WriteGallery(selection, name, outputFolder, false, reportPath, status);
        beside += GalleryRow(L"", name, page);
        // The cancel is tested first, so a cancelled run makes no further folder.
        if (status.IsCancelled() || !QV::MakeOutputFolderOrSay(auxiliaryFolder + name + L"/"))
            return std::nullopt;
        const std::wstring auxPage = WriteGallery(selection, name, auxiliaryFolder, true, reportPath, status);
        auxiliary += GalleryRow(std::wstring(kAuxiliaryFolder) + L"/", name, auxPage);
        if (status.IsCancelled())
            return std::nullopt;
    }
    report += L"<table>";
    report += L"<tr><td><h1>Generated Web Pages</h1></td></tr>\n";
    report += beside + auxiliary;
    report += L"</table>";
    report += L"</body></html>";
    return report;
}

bool CTestGalleries::WriteReport(const std::wstring& path, const std::wstring& text)
{
    QV::CFileTemp file;
    if (!file.OpenWrite(path))
        return false;
    // The length to write is counted in bytes, so it is taken after the conversion: "é" is one
    // character but two bytes in UTF-8.
    const std::string bytes = QV::Platform::WideToUtf8(text);
    DWORD written = 0;
    file.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    return file.Close(&QV::g_NullStatus);
}
