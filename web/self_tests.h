// The checks of the program's built-in test page: the image model, the
// loaders and their metadata, lossless JPEG turns, serialisation, search
// expressions and the format registry. Each test writes only what fails (one
// line per failed check) into its TestHost, so a page without failures holds
// only its headings. WebTest (web/test_pages.h) runs them on a request's
// thread; each test makes its own front end and loaders over the shared,
// read-only format registry.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ImageLoaderRegistry;

namespace QV {
class Image;
}

// Where the tests write, and what they test.
class TestHost {
public:
    // Appends HTML to the report.
    virtual void Write(const std::wstring& text) = 0;
    virtual const ImageLoaderRegistry& GetRegistry() const = 0;

protected:
    ~TestHost() = default;
};

class TestBase {
public:
    virtual ~TestBase() = default;
    // The test's heading.
    virtual std::wstring GetName() const = 0;
    // Writes a line for every check that fails; may throw what the code under
    // test throws (the page reports it and goes on with the next test).
    virtual void Run(TestHost& host) = 0;

protected:
    // The text and "<BR>".
    static void Fail(TestHost& host, const std::wstring& text);
    // "<text> Expected <expected>, Got <got><BR>" when the two differ.
    static void CheckInt(TestHost& host, int expected, int got, const std::wstring& text);
    static void CheckString(TestHost& host, const std::wstring& expected, const std::wstring& got,
                            const std::wstring& text);
    // The text and both images' summaries when the images differ.
    static void CheckImages(TestHost& host, const QV::Image& expected, const QV::Image& got, const std::wstring& text);
};

// A test over the built-in test image.
class TestImage : public TestBase {
protected:
    // The program's test image (resource "IMAGE" 101) read as "JPG", keeping
    // its JPEG stream; without pages when it cannot be read.
    static QV::Image LoadTestImage(const ImageLoaderRegistry& registry);
};

// A JPEG round trip through memory gives the same image.
class TestSaveImage final : public TestImage {
public:
    std::wstring GetName() const override { return L"Test Saving Images"; }
    void Run(TestHost& host) override;
};

// Every format that writes metadata keeps a description through a round trip.
class TestMetaData final : public TestImage {
public:
    std::wstring GetName() const override { return L"Test Image MetaData"; }
    void Run(TestHost& host) override;
};

// Four lossless quarter turns give the image back.
class TestLossLessJpeg final : public TestImage {
public:
    std::wstring GetName() const override { return L"Test Loss-less Jpeg"; }
    void Run(TestHost& host) override;
};

// The compressed image archive reads back to the same image.
class TestSerialize final : public TestImage {
public:
    std::wstring GetName() const override { return L"Test Serialize"; }
    void Run(TestHost& host) override;
};

// Search expressions, and the description and size tests of the search.
class TestSearch final : public TestImage {
public:
    std::wstring GetName() const override { return L"Test Search"; }
    void Run(TestHost& host) override;
};

// One cell per format a browser shows, with the test image through it.
class TestImageFormats final : public TestBase {
public:
    std::wstring GetName() const override { return L"Test Image Formats"; }
    void Run(TestHost& host) override;
};

// One cell per format that can be written, with the test image through it.
class TestImageFormatSaves final : public TestBase {
public:
    std::wstring GetName() const override { return L"Test Image Format Saves"; }
    void Run(TestHost& host) override;
};

// The table of the registered formats.
class TestListFormats final : public TestBase {
public:
    std::wstring GetName() const override { return L"List supported formats"; }
    void Run(TestHost& host) override;
};

// The tests in running order.
std::vector<std::unique_ptr<TestBase>> MakeSelfTests();

// Runs the tests into the host, each under its heading; a test that throws
// gets "Exception: " and the text, and the next one runs.
void RunSelfTests(TestHost& host, const std::vector<std::unique_ptr<TestBase>>& tests);

// The report's date lines: "<P><B>Report Date:</B>\t " with the local time
// (hh:mm:ss) and date (mm/dd/yy), then the build date as the compiler gave it.
std::wstring ReportDateLines();
