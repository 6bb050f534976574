// A fake format for tests of the loader framework and its callers: a factory
// with any row (a built-in one's, or made up) over a loader that reads a stream
// when it begins with the format's magic bytes (delivering one small 24-bit
// page), writes fixed bytes, keeps a few DWORD settings and counts what was
// done to it. The FakeFormat outlives its factory and loaders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

namespace QV::Test {

struct FakeFormat {
    std::wstring key;
    std::wstring title;
    std::wstring description;
    std::wstring extensions;
    std::wstring defaultExtension;
    std::wstring mimeType;
    uint32_t flags = 0;

    // Read succeeds when the stream, from where it stands, begins with these.
    std::string magic;
    // Read throws QV::invalid_file instead of answering.
    bool throwOnRead = false;
    // When not 0 and the sink wants it: the kind under which Read hands the sink
    // the whole stream after the page.
    int originalStreamKind = 0;
    // What Write puts into the stream (for formats with FlagCanWrite).
    std::string written = "fake image";
    // Runs once those bytes are written; it may throw, as a codec does.
    std::function<void()> afterWrite;
    // Names of DWORD settings: read into the loader when it is made, written back.
    std::vector<std::wstring> settingNames;
    DWORD settingDefault = 0;
    // ShowOptionsDialog's answer, and the value it gives every setting when true.
    bool optionsAnswer = true;
    DWORD optionsValue = 0;

    int created = 0;
    int destroyed = 0;
    std::vector<std::wstring> readNames;  // the name of each Read
    int writes = 0;
    // The settings each loader found when it was made (one entry per name).
    std::vector<DWORD> settingsRead;

    // The row of a built-in format, with its texts from the string table.
    static FakeFormat FromRow(const FormatRow& row, std::string magic)
    {
        FakeFormat format;
        format.key = row.Key;
        format.title = LoadFormatString(row.TitleId);
        format.description = LoadFormatString(row.DescriptionId);
        format.extensions = row.Extensions;
        format.defaultExtension = row.DefaultExtension;
        format.mimeType = row.MimeType;
        format.flags = row.Flags;
        format.magic = std::move(magic);
        return format;
    }
};

class FakeLoader : public CLoadBase {
public:
    explicit FakeLoader(FakeFormat& format)
        : m_format(format), m_settings(format.settingNames.size(), format.settingDefault)
    {
        ++m_format.created;
    }
    ~FakeLoader() override { ++m_format.destroyed; }

    void ReadSettings(IPropertyArchive* archive) override
    {
        for (std::size_t i = 0; i < m_settings.size(); ++i) {
            archive->ReadDword(m_format.settingNames[i], m_settings[i]);
            m_format.settingsRead.push_back(m_settings[i]);
        }
    }
    void WriteSettings(IPropertyArchive* archive) override
    {
        for (std::size_t i = 0; i < m_settings.size(); ++i)
            archive->WriteDword(m_format.settingNames[i], m_settings[i]);
    }
    bool ShowOptionsDialog(const Image&) override
    {
        if (m_format.optionsAnswer)
            m_settings.assign(m_settings.size(), m_format.optionsValue);
        return m_format.optionsAnswer;
    }

    bool Read(const std::wstring& name, IStreamIn& stream, IImageStream& sink, IStatus&) override
    {
        m_format.readNames.push_back(name);
        if (m_format.throwOnRead)
            throw invalid_file("fake loader");
        std::string start(m_format.magic.size(), '\0');
        DWORD read = 0;
        if (start.empty() || !stream.Read(start.data(), static_cast<DWORD>(start.size()), &read) ||
            read != start.size() || start != m_format.magic)
            return false;
        sink.SetLoaderName(m_format.key);
        sink.CreatePage({0, 0, 2, 1}, PixelFormat24, true);
        const uint8_t row[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
        sink.SetLine(0, row);
        if (m_format.originalStreamKind != 0 && sink.WantOriginalStream())
            sink.SetMetaDataFromStream(stream, m_format.originalStreamKind);
        return true;
    }
    bool Write(const std::wstring&, IStreamOut& stream, const Image&, IStatus&) override
    {
        ++m_format.writes;
        if ((m_format.flags & IImageLoaderFactory::FlagCanWrite) == 0)
            return false;
        DWORD written = 0;
        const bool whole = stream.Write(m_format.written.data(), static_cast<DWORD>(m_format.written.size()), &written) &&
                           written == m_format.written.size();
        if (m_format.afterWrite)
            m_format.afterWrite();
        return whole;
    }
    std::wstring GetTitle() override { return m_format.title; }

private:
    FakeFormat& m_format;
    std::vector<DWORD> m_settings;
};

class FakeLoaderFactory final : public IImageLoaderFactory {
public:
    explicit FakeLoaderFactory(FakeFormat& format) : m_format(format) {}

    std::wstring GetKey() const override { return m_format.key; }
    std::wstring GetTitle() const override { return m_format.title; }
    std::wstring GetSection() const override { return kImageLoaderSection; }
    std::wstring GetDescription() const override { return m_format.description; }
    std::wstring GetMimeType() const override { return m_format.mimeType; }
    uint32_t GetFlags() const override { return m_format.flags; }
    int GetFreeImageFormat() const override { return -1; }
    IImageLoader* CreateLoader() const override { return new RefObj<FakeLoader>(m_format); }
    std::wstring GetDefaultExtension() const override { return m_format.defaultExtension; }
    std::wstring GetExtensions() const override { return m_format.extensions; }

private:
    FakeFormat& m_format;
};

// The eight built-in formats' rows as fake formats, each recognised by the
// first bytes of a real file of its kind. A test fixture derives from it to
// register the ones it needs; they outlive the fixture's own members.
struct FakeBuiltInFormats {
    FakeFormat jpeg = FakeFormat::FromRow(kJpegFormat, "\xFF\xD8");
    FakeFormat bmp = FakeFormat::FromRow(kBmpFormat, "BM");
    FakeFormat png = FakeFormat::FromRow(kPngFormat, "\x89PNG");
    FakeFormat tiff = FakeFormat::FromRow(kTiffFormat, "MM");
    FakeFormat psd = FakeFormat::FromRow(kPsdFormat, "8BPS");
    FakeFormat wpg = FakeFormat::FromRow(kWpgFormat, "\xFFWPC");
    FakeFormat metaFile = FakeFormat::FromRow(kMetaFileFormat, "\xD7\xCD\xC6\x9A");
    FakeFormat compoundDoc = FakeFormat::FromRow(kCompoundDocFormat, "\xD0\xCF");
};

} // namespace QV::Test
