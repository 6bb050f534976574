/*
 * Installs the format library's services into the imaging library and checks that imaging code
 * then reaches them: for descriptions from IPTC and XMP, the sample image, image files and
 * metafiles. The hooks outlast a test, so the fixture's TearDown empties them. The loading fixture
 * uses a registry with one fake JPEG format, whose record of reads shows which calls reached a
 * loader. For files the registry is chosen by an installation object and counts for as long as
 * that object lives.
 */
#include "formats/format_services_install.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "formats/built_in_formats.h"
#include "formats/fake_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/metafile_fixture.h"
#include "formats/xmp_toolkit_fixture.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/image_reader.h"
#include "imaging/image_stream.h"
#include "imaging/render.h"

namespace {

class FormatServices : public QV::Test::XmpToolkitTest {
protected:
    void TearDown() override
    {
        QV::InstallImageDescriptionReader(nullptr);
        QV::SetReadImageFunction(nullptr);
        QV::SetLoadImageFileFunction(nullptr);
        QV::InstallLosslessJpegTransformer(nullptr);
        QV::InstallLosslessJpegCropper(nullptr);
        QV::InstallKeptJpegRewriter(nullptr);
        QV::CRender::SetMetaFilePlayer(nullptr);
        XmpToolkitTest::TearDown();
    }
};

QV::MetaData Entry(int kind, const std::string& bytes)
{
    QV::MetaData entry(kind);
    entry.Data.Assign(bytes.size(), bytes.data());
    return entry;
}

// One IPTC dataset of record 2: marker, record, number, two length bytes with the high one first,
// then the value. The high byte is fixed at 0, so a value has to stay under 256 bytes. Dataset(25,
// "sea") gives 1C 02 19 00 03 and the three letters.
std::string Dataset(int number, const std::string& value)
{
    return std::string{0x1C, 2, static_cast<char>(number), 0, static_cast<char>(value.size())} + value;
}

TEST_F(FormatServices, APlainSinkReadsTheDescriptionThroughThePropertyServer)
{
    QV::InstallFormatServices();
    const QV::MetaData iptc = Entry(QV::MetaDataIptc, Dataset(105, "Harbour") + Dataset(25, "sea") +
                                                          Dataset(25, "sky") + Dataset(120, "IPTC caption") + '\0');
    const QV::MetaData xmp = Entry(
        QV::MetaDataXmp,
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:qv=\"http://ns.quorvandale.org/1.0/\"><qv:flickrid>4711</qv:flickrid>"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">IMG_1</rdf:li></rdf:Alt></dc:title>"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Boats at dusk</rdf:li></rdf:Alt></dc:description>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>");
    QV::Image image;
    {
        QV::ImageStream<QV::IImageStream, 0> sink(image);
        sink.SetDescription(iptc, xmp);
    }
    EXPECT_EQ(image.Title, L"Harbour");
    EXPECT_EQ(image.Tags, L"sea; sky");
    // Both sources carry a caption; the XMP one is taken over the IPTC one.
    EXPECT_EQ(image.Description, L"Boats at dusk");
    EXPECT_EQ(image.Flickr, L"4711");
    EXPECT_EQ(image.ObjectName, L"IMG_1");
    // The image holds the same blocks, not copies of their bytes.
    EXPECT_TRUE(image.GetMetaData(QV::MetaDataIptc).Data.SharesBlockWith(iptc.Data));
    EXPECT_TRUE(image.GetMetaData(QV::MetaDataXmp).Data.SharesBlockWith(xmp.Data));
}

// The program's loader front end over a registry whose JPEG format is a fake
// that reads anything starting with FF D8.
class FormatServicesLoading : public FormatServices {
protected:
    FormatServicesLoading() { registry.Register(std::make_unique<QV::Test::FakeLoaderFactory>(jpeg)); }

    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    // Declared before the registry so that it is destroyed after it: the registry owns the
    // factory, which keeps a reference to this format.
    QV::Test::FakeFormat jpeg = QV::Test::FakeFormat::FromRow(kJpegFormat, "\xFF\xD8");
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
};

TEST_F(FormatServicesLoading, TheSampleImageIsReadByTheJpegLoader)
{
    QV::InstallFormatServices();
    QV::Image sample;
    QV::Image::LoadFromResource(sample, registry);
    EXPECT_EQ(jpeg.readNames, std::vector<std::wstring>{L"JPG"});
    ASSERT_EQ(sample.Pages.size(), 1u);
    EXPECT_EQ(sample.LoaderName, jpeg.key);

    // A loader's failure is the front end's false: no pages.
    jpeg.throwOnRead = true;
    // The image still has its page from the first load, so the check below also shows that a
    // failed load clears it.
    QV::Image::LoadFromResource(sample, registry);
    EXPECT_TRUE(sample.Pages.empty());
}

TEST_F(FormatServicesLoading, FilesAreReadOverTheInstalledRegistryWhileItsInstallationLives)
{
    // Both names end in .jpg, so the content decides. The space ends the escape: an "a" straight
    // after \xD8 would be read as one more hex digit.
    QV::Test::WriteText(folder.path / "photo.jpg", "\xFF\xD8 a picture");
    QV::Test::WriteText(folder.path / "notes.jpg", "no picture");
    {
        const QV::ImageFileLoaderInstallation outer(registry);
        QV::Image image;
        EXPECT_TRUE(QV::LoadImageFile(folder.Wide("photo.jpg"), image));
        EXPECT_EQ(image.Pages.size(), 1u);
        QV::Image other;
        EXPECT_FALSE(QV::LoadImageFile(folder.Wide("notes.jpg"), other));
        {
            // A second owner (a second application state) reads over its own
            // registry, which knows no JPEG, and its end gives the first one back.
            const ImageLoaderRegistry empty{ImageLoaderRegistry::Contents::Empty};
            // Declared after its registry, so it ends first and the registry is there for as long
            // as it is installed.
            const QV::ImageFileLoaderInstallation inner(empty);
            QV::Image unread;
            EXPECT_FALSE(QV::LoadImageFile(folder.Wide("photo.jpg"), unread));
        }
        QV::Image again;
        EXPECT_TRUE(QV::LoadImageFile(folder.Wide("photo.jpg"), again));
    }
    QV::Image none;
    EXPECT_FALSE(QV::LoadImageFile(folder.Wide("photo.jpg"), none));
    // photo.jpg, notes.jpg and photo.jpg again: the empty registry and the call after the
    // installation's end reached no loader.
    EXPECT_EQ(jpeg.readNames.size(), 3u);
}

TEST_F(FormatServices, TheBuiltInSampleImageIsReadByTheProgramsJpegLoader)
{
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    QV::InstallFormatServices();
    ImageLoaderRegistry registry;
    QV::Image sample;
    QV::Image::LoadFromResource(sample, registry);
    ASSERT_EQ(sample.Pages.size(), 1u);
    EXPECT_GT(sample.GetFirstPage().GetWidth(), 0);
    EXPECT_EQ(sample.LoaderName, kJpegFormat.Key);
}

TEST_F(FormatServices, TheRendererPlaysMetaFilesThroughTheFormatLibrary)
{
    QV::InstallFormatServices();
    // The window is 2 units wide over 40 pixels, so the rectangle from 1 to 2 covers columns 20 to
    // 39 and leaves column 10 white. The null pen adds no outline to it.
    const QV::Test::Bytes metafile =
        QV::Test::WmfWriter().SetWindowExt(2, 1).NullPen().SolidBrush(0x0000FF).Rectangle(1, 0, 2, 1).Build();
    QV::CRender render;
    ASSERT_TRUE(render.Create(RECT{0, 0, 40, 20}, nullptr));
    render.DrawMetaFile(metafile, 2, 1);
    // The brush colour has red in its low byte, the surface in bits 16 to 23, hence 0x0000FF above
    // and 0xFF0000 here. The mask drops the top byte.
    EXPECT_EQ(render.GetSurface().GetRow(10)[30] & 0xFFFFFF, 0xFF0000u);  // red on the right
    EXPECT_EQ(render.GetSurface().GetRow(10)[10] & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
