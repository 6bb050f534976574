/*
 * Checks how a data object answers clipboard and drag requests from an image, a shell item or a
 * drop effect, and how it passes the rest to an inner object. A test sets the source, then asks
 * through GetData, QueryGetData and EnumFormatEtc, as a drop target would. A counting fake stands
 * behind the object, so forwarded calls and reference handling can both be seen. The file loader
 * is shared state installed by function, which is why the fixture removes it after each test. The
 * last test drives the format enumerator on its own.
 */
#include "imaging/image_data_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "imaging/image_reader.h"
#include "tests/base/file_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;

// The severity bit is clear, so SUCCEEDED would accept this value. Comparing for equality shows
// that an answer came from the fake unchanged, not from the object's own E_NOTIMPL or
// DV_E_FORMATETC.
constexpr HRESULT kInnerAnswer = 0x00040123;  // a success code no real call gives

// An index of -1 asks for the whole content, and TYMED_HGLOBAL asks for it in global memory, the
// medium the tests unpack.
FORMATETC Format(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// An inner object that offers a file list and answers every other call with
// kInnerAnswer, counting its references.
class FakeInner final : public IDataObject {
public:
    // The count starts at 0, not 1, because the fake is a local of the test and is never deleted
    // by Release. Zero therefore means that every reference taken has been given back.
    DWORD AddRef() override { return ++references; }
    DWORD Release() override { return --references; }
    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format->cfFormat != UriList())
            return kInnerAnswer;
        const char uris[] = "file:///a.jpg\r\n";
        medium->tymed = TYMED_HGLOBAL;
        // The size leaves out the terminating zero: the array has 16 bytes, and the 15 characters
        // up to and including the line feed are handed over.
        medium->hGlobal = Platform::GlobalAlloc(GMEM_MOVEABLE, sizeof uris - 1);
        std::memcpy(Platform::GlobalLock(medium->hGlobal), uris, sizeof uris - 1);
        // With no release object in the medium, ReleaseStgMedium frees the handle itself, so the
        // memory belongs to whoever asked for it.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return kInnerAnswer; }
    HRESULT QueryGetData(const FORMATETC*) override { return kInnerAnswer; }
    HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC*) override { return kInnerAnswer; }
    HRESULT SetData(const FORMATETC*, STGMEDIUM*, BOOL) override { return kInnerAnswer; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** enumerator) override
    {
        *enumerator = CEnumFORMATETCImpl::CreateInstance({Format(UriList())});
        return S_OK;
    }
    HRESULT DAdvise(const FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return kInnerAnswer; }
    HRESULT DUnadvise(DWORD) override { return kInnerAnswer; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return kInnerAnswer; }

    // Registering the same name again returns the same number, so the format can be looked up at
    // each call instead of being stored.
    static CLIPFORMAT UriList() { return Platform::RegisterClipboardFormatW(CFSTR_URILIST); }

    DWORD references = 0;
};

// Owns one reference of a data object for a test.
struct Owned {
    // Takes over the reference that CreateInstance returned and adds none, so the single Release
    // in the destructor balances it. A copy would release the same reference twice.
    explicit Owned(CImageDataObject* object) : object(object) {}
    ~Owned() { object->Release(); }
    CImageDataObject* operator->() const { return object; }
    CImageDataObject* object;
};

// Collects the formats in the order they are enumerated, so comparing the result with a vector
// checks the order too.
std::vector<CLIPFORMAT> ListedFormats(IDataObject* object)
{
    IEnumFORMATETC* enumerator = nullptr;
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_GET, &enumerator), S_OK);
    std::vector<CLIPFORMAT> formats;
    FORMATETC format;
    // Asking for one entry at a time allows a null count: S_OK means one was delivered, and
    // S_FALSE at the end stops the loop.
    while (enumerator->Next(1, &format, nullptr) == S_OK)
        formats.push_back(format.cfFormat);
    enumerator->Release();
    return formats;
}

// The first page of the image a CF_DIB answer holds.
Image DibOf(IDataObject* object, HRESULT* result = nullptr)
{
    const FORMATETC dib = Format(CF_DIB);
    STGMEDIUM medium{};
    const HRESULT answer = object->GetData(&dib, &medium);
    // Stored for every outcome, so a caller can reuse one variable over several calls without
    // seeing an old answer.
    if (result != nullptr)
        *result = answer;
    Image image;
    // Compared with S_OK rather than tested with SUCCEEDED, because kInnerAnswer is a success code
    // that comes with an unfilled medium. For any other answer the returned image has no pages.
    if (answer == S_OK) {
        EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
        // The pixels must be copied out before ReleaseStgMedium frees the handle.
        EXPECT_TRUE(Image::CopyFromHGlobal(medium.hGlobal, image));
        Platform::ReleaseStgMedium(&medium);
    }
    return image;
}

Image OnePixel(uint32_t value)
{
    Image image;
    const Page page = image.Create(1, 1, PixelFormat24);
    // Copies the three low bytes, lowest first, so 0x123456 is stored as 56 34 12: blue, green,
    // red.
    std::memcpy(page.GetBits(), &value, 3);
    return image;
}

uint32_t PixelOf(const Image& image)
{
    // Starts at zero because just three bytes are copied in, and the top byte has to compare as 0.
    uint32_t value = 0;
    std::memcpy(&value, image.GetFirstPage().GetBits(), 3);
    return value;
}

class ImageDataObjectTest : public Test::HeapBalanced {
protected:
    void TearDown() override
    {
        // Done here so that it also happens when an ASSERT leaves a test early. The installed
        // lambdas capture locals of the test by reference and must not outlive it. The base class
        // runs last, with the loader already gone.
        SetLoadImageFileFunction(nullptr);
        HeapBalanced::TearDown();
    }
};

TEST_F(ImageDataObjectTest, AnImageIsOfferedAsADib)
{
    Owned object(CImageDataObject::CreateInstance());
    object->SetImage(OnePixel(0x123456));
    EXPECT_EQ(PixelOf(DibOf(object.object)), 0x123456u);
    // The list has exactly one entry: with neither a drop effect nor an inner object set, nothing
    // else is added to the DIB.
    EXPECT_EQ(ListedFormats(object.object), std::vector<CLIPFORMAT>{CF_DIB});
    const FORMATETC dib = Format(CF_DIB);
    EXPECT_EQ(object->QueryGetData(&dib), S_OK);

    // Without pages there is nothing to give.
    Owned empty(CImageDataObject::CreateInstance());
    // An image without pages counts as no image. The two calls then refuse with different codes,
    // the same ones an object with nothing set gives for a format it lacks.
    empty->SetImage(Image());
    HRESULT answer = S_OK;
    DibOf(empty.object, &answer);
    EXPECT_EQ(answer, DV_E_FORMATETC);
    EXPECT_EQ(empty->QueryGetData(&dib), E_NOTIMPL);
    EXPECT_TRUE(ListedFormats(empty.object).empty());
}

TEST_F(ImageDataObjectTest, AFileIsLoadedAtTheFirstRequestOnly)
{
    QV::Test::TempFolder folder;
    // The temporary stream is closed at the end of the statement, so the file exists before its
    // name is parsed. Its content does not matter, as the stub below supplies the pixels.
    std::ofstream(folder.Native("photo.jpg")) << "any";
    CShellItem item;
    ASSERT_TRUE(item.ParseDisplayName(folder.Wide("photo.jpg")));
    std::vector<std::wstring> loaded;
    SetLoadImageFileFunction([&loaded](const std::wstring& path, Image& image) {
        loaded.push_back(path);
        image = OnePixel(0xABCDEF);
        return true;
    });

    Owned object(CImageDataObject::CreateInstance());
    object->SetItem(item);
    const FORMATETC dib = Format(CF_DIB);
    // Asking whether a DIB is available and listing the formats both succeed from the item alone;
    // the empty vector below shows that no load was needed.
    EXPECT_EQ(object->QueryGetData(&dib), S_OK);
    EXPECT_EQ(ListedFormats(object.object), std::vector<CLIPFORMAT>{CF_DIB});
    EXPECT_TRUE(loaded.empty()) << "offering the image does not load it";
    EXPECT_EQ(PixelOf(DibOf(object.object)), 0xABCDEFu);
    // The second request is served from the image the first one loaded, which is why the loader
    // has recorded a single path.
    EXPECT_EQ(PixelOf(DibOf(object.object)), 0xABCDEFu);
    EXPECT_EQ(loaded, std::vector<std::wstring>{folder.Wide("photo.jpg")});
}

TEST_F(ImageDataObjectTest, AFileThatDoesNotLoadFallsThroughToTheInnerObject)
{
    QV::Test::TempFolder folder;
    std::ofstream(folder.Native("broken.jpg")) << "not a picture";
    CShellItem item;
    ASSERT_TRUE(item.ParseDisplayName(folder.Wide("broken.jpg")));
    int attempts = 0;
    // The return type is spelled out because a body that only throws would be deduced as void.
    SetLoadImageFileFunction([&attempts](const std::wstring&, Image&) -> bool {
        ++attempts;
        throw invalid_file("broken.jpg: no SOI marker");
    });
    FakeInner inner;
    // Declared after the fake so that it is destroyed first: its last Release still calls into the
    // inner object.
    Owned object(CImageDataObject::CreateInstance());
    object->SetItem(item);
    object->SetInnerDataObject(&inner);
    HRESULT answer = S_OK;
    DibOf(object.object, &answer);
    // The loader's exception does not reach the caller. The DIB request goes on to the inner
    // object as if no image had been set.
    EXPECT_EQ(answer, kInnerAnswer);
    DibOf(object.object, &answer);
    EXPECT_EQ(attempts, 2) << "a failed load is tried again at the next request";

    // No loader installed: the same.
    SetLoadImageFileFunction(nullptr);
    DibOf(object.object, &answer);
    EXPECT_EQ(answer, kInnerAnswer);
}

TEST_F(ImageDataObjectTest, DropEffectIsGivenForCutAndCopyAndListedForCut)
{
    // For a cut the effect is both given and listed; for a copy it is given on request but left
    // out of the list.
    struct Case {
        bool move;
        DWORD effect;
        bool listed;
    };
    for (const Case& c : {Case{true, DROPEFFECT_MOVE, true}, Case{false, DROPEFFECT_COPY, false}}) {
        FakeInner inner;
        Owned object(CImageDataObject::CreateInstance());
        object->SetInnerDataObject(&inner);
        object->SetDropEffect(c.move);
        const FORMATETC format = Format(CImageDataObject::DropEffectFormat());
        STGMEDIUM medium{};
        ASSERT_EQ(object->GetData(&format, &medium), S_OK);
        // The answer is exactly one DWORD, with no padding or header around it.
        ASSERT_EQ(Platform::GlobalSize(medium.hGlobal), 4u);
        DWORD effect = 0;
        std::memcpy(&effect, Platform::GlobalLock(medium.hGlobal), 4);
        Platform::ReleaseStgMedium(&medium);
        EXPECT_EQ(effect, c.effect);
        // Holds for the copy as well, so the list from EnumFormatEtc is narrower than what
        // QueryGetData accepts.
        EXPECT_EQ(object->QueryGetData(&format), S_OK);
        // The object's own format comes before those of the inner object: a cut gives the drop
        // effect and then the URI list, a copy the URI list alone.
        std::vector<CLIPFORMAT> expected;
        if (c.listed)
            expected.push_back(CImageDataObject::DropEffectFormat());
        expected.push_back(FakeInner::UriList());
        EXPECT_EQ(ListedFormats(object.object), expected) << "move " << c.move;
    }
    // Names of registered formats are compared without regard to case, so the lower-case spelling
    // must yield the same number.
    EXPECT_EQ(CImageDataObject::DropEffectFormat(), Platform::RegisterClipboardFormatW(L"preferred dropeffect"));
}

TEST_F(ImageDataObjectTest, EverythingElseGoesToTheInnerObject)
{
    FakeInner inner;
    {
        Owned object(CImageDataObject::CreateInstance());
        object->SetInnerDataObject(&inner);
        // Setting the inner object takes exactly one reference on it.
        EXPECT_EQ(inner.references, 1u);
        const FORMATETC text = Format(CF_UNICODETEXT);
        const FORMATETC dib = Format(CF_DIB);
        STGMEDIUM medium{};
        FORMATETC canonical{};
        DWORD connection = 0;
        // The calls run while the map is being built, in the order written. The fake leaves the
        // medium untouched for these formats, so there is nothing to release afterwards.
        const std::map<std::string, HRESULT> answers = {
            {"GetData", object->GetData(&text, &medium)},
            {"GetData of a DIB without an image", object->GetData(&dib, &medium)},
            {"GetDataHere", object->GetDataHere(&text, &medium)},
            {"QueryGetData", object->QueryGetData(&text)},
            {"GetCanonicalFormatEtc", object->GetCanonicalFormatEtc(&text, &canonical)},
            {"SetData", object->SetData(&text, &medium, FALSE)},
            {"DAdvise", object->DAdvise(&text, 0, nullptr, &connection)},
            {"DUnadvise", object->DUnadvise(1)},
            {"EnumDAdvise", object->EnumDAdvise(nullptr)},
        };
        for (const auto& [call, answer] : answers)
            EXPECT_EQ(answer, kInnerAnswer) << call;
        // Passing null gives the reference back at once. The fake is then set again so that the
        // end of the scope has a reference to release.
        object->SetInnerDataObject(nullptr);
        EXPECT_EQ(inner.references, 0u);
        object->SetInnerDataObject(&inner);
    }
    EXPECT_EQ(inner.references, 0u) << "released with the object";

    Owned alone(CImageDataObject::CreateInstance());
    const FORMATETC text = Format(CF_UNICODETEXT);
    STGMEDIUM medium{};
    // With no inner object to ask, GetData reports an unknown format, while the other forwarded
    // calls report E_NOTIMPL.
    EXPECT_EQ(alone->GetData(&text, &medium), DV_E_FORMATETC);
    EXPECT_EQ(alone->GetDataHere(&text, &medium), E_NOTIMPL);
    EXPECT_EQ(alone->QueryGetData(&text), E_NOTIMPL);
    EXPECT_EQ(alone->DUnadvise(1), E_NOTIMPL);
    IEnumFORMATETC* enumerator = nullptr;
    // The set direction has no list of its own to offer, and the pointer is still null afterwards.
    EXPECT_EQ(alone->EnumFormatEtc(DATADIR_SET, &enumerator), E_NOTIMPL);
    EXPECT_EQ(enumerator, nullptr);
    EXPECT_EQ(alone->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
    // For the get direction the call still succeeds, with an enumerator that is empty.
    EXPECT_TRUE(ListedFormats(alone.object).empty());
}

TEST(EnumFORMATETC, NextSkipResetAndClone)
{
    IEnumFORMATETC* enumerator =
        CEnumFORMATETCImpl::CreateInstance({Format(CF_DIB), Format(CF_HDROP), Format(CF_UNICODETEXT)});
    FORMATETC formats[4] = {};
    // Starts at a value no call could return here, so the 0 checked below must have been written
    // by Next.
    ULONG fetched = 99;

    EXPECT_EQ(enumerator->Next(0, formats, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // A refused call must not move the position: the next one still delivers the first two
    // entries, with CF_HDROP second.
    EXPECT_EQ(enumerator->Next(2, formats, nullptr), S_FALSE) << "no count to tell more than one";
    EXPECT_EQ(enumerator->Next(2, formats, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(formats[1].cfFormat, CF_HDROP);

    IEnumFORMATETC* clone = nullptr;
    // Taken at position 2 of 3, so the clone's next entry is CF_UNICODETEXT whatever happens to
    // the original.
    ASSERT_EQ(enumerator->Clone(&clone), S_OK);
    EXPECT_EQ(enumerator->Clone(nullptr), E_POINTER);

    // Skipping too far is refused as a whole and leaves the position at 2. That is why the Skip(1)
    // after it still succeeds and reaches the end.
    EXPECT_EQ(enumerator->Skip(2), S_FALSE) << "only one remains";
    EXPECT_EQ(enumerator->Skip(1), S_OK);
    EXPECT_EQ(enumerator->Next(1, formats, nullptr), S_FALSE) << "at the end";
    EXPECT_EQ(enumerator->Skip(0), S_OK);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    // A short read still delivers what there is: three entries and a count of 3, along with
    // S_FALSE.
    EXPECT_EQ(enumerator->Next(4, formats, &fetched), S_FALSE) << "fewer than asked";
    EXPECT_EQ(fetched, 3u);

    // The clone kept the position and its own copy of the list.
    EXPECT_EQ(clone->Next(1, formats, nullptr), S_OK);
    EXPECT_EQ(formats[0].cfFormat, CF_UNICODETEXT);
    clone->Release();
    enumerator->Release();
}

} // namespace
