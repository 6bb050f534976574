#include "formats/format_services_install.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/xmp_toolkit_fixture.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"

namespace {

class FormatServices : public QV::Test::XmpToolkitTest {
protected:
    void TearDown() override
    {
        QV::InstallImageDescriptionReader(nullptr);
        XmpToolkitTest::TearDown();
    }
};

QV::MetaData Entry(int kind, const std::string& bytes)
{
    QV::MetaData entry(kind);
    entry.Data.Assign(bytes.size(), bytes.data());
    return entry;
}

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
    EXPECT_EQ(image.Description, L"Boats at dusk");
    EXPECT_EQ(image.Flickr, L"4711");
    EXPECT_EQ(image.ObjectName, L"IMG_1");
    EXPECT_TRUE(image.GetMetaData(QV::MetaDataIptc).Data.SharesBlockWith(iptc.Data));
    EXPECT_TRUE(image.GetMetaData(QV::MetaDataXmp).Data.SharesBlockWith(xmp.Data));
}

} // namespace
