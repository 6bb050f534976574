#include "ui/wx/dialogs/association_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/listctrl.h>

#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "formats/fake_loader.h"
#include "platform/file_association.h"
#include "platform/text.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// The desktop's defaults in memory: PNG and TIFF files open with the program
// (TIFF under its id in other letter case), and what OK writes is recorded.
class RecordingDefaults : public IFileTypeDefaults {
public:
    std::string ContentTypeOfExtension(const std::wstring& extension) override
    {
        // The type is the extension put after "image/" unchanged, so tif gives image/tif and tiff
        // gives image/tiff. Each row thus has a type of its own, and the recorded list tells which
        // rows were written.
        return "image/" + Platform::WideToUtf8(extension);
    }
    bool IsSpecificType(const std::string&) override { return true; }
    std::string DefaultApplication(const std::string& contentType) override
    {
        if (contentType == "image/png")
            return Platform::kProgramDesktopId;
        // Both TIFF types answer with the upper-case id, and the tests expect both rows ticked, so
        // the dialog's comparison of ids must ignore letter case.
        if (contentType == "image/tif" || contentType == "image/tiff")
            return "ORG.QUORVANDALE.quorvandale.desktop";
        return "other-viewer.desktop";
    }
    bool MakeProgramDefault(const std::string& contentType) override
    {
        written.push_back(contentType);
        return true;
    }

    // Holds the types in the order of the calls. The tests compare the whole vector, so a changed
    // order or a repeated write fails them too.
    std::vector<std::string> written;
};

class CAssociationDlgTest : public ::testing::Test, protected fx::FakeBuiltInFormats {
protected:
    CAssociationDlgTest()
    {
        // This body runs after the `dialog` member is constructed, so the dialog is handed a
        // registry that is still empty. The rows can appear only if it reads the formats later
        // than in its constructor.
        for (fx::FakeFormat* format : {&jpeg, &png, &tiff, &compoundDoc})
            registry.Register(std::make_unique<fx::FakeLoaderFactory>(*format));
    }

    struct Row {
        std::wstring extension;
        std::wstring title;
        bool ticked;
        friend bool operator==(const Row&, const Row&) = default;
        // Lets a failed comparison print rows as readable text; the wide strings go through
        // wxString because a narrow stream does not print them as text.
        friend std::ostream& operator<<(std::ostream& out, const Row& row)
        {
            return out << wxString(row.extension) << " | " << wxString(row.title) << " | " << row.ticked;
        }
    };

    // Reads the list from top to bottom as the user sees it, so comparing the result checks the
    // sort order as well as the texts and ticks.
    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        wxListCtrl& list = *dialog.GetList();
        for (long i = 0; i < list.GetItemCount(); ++i)
            rows.push_back({list.GetItemText(i, 0).ToStdWstring(), list.GetItemText(i, 1).ToStdWstring(),
                            list.IsItemChecked(i)});
        return rows;
    }

    void Tick(const std::wstring& extension, bool ticked)
    {
        wxListCtrl& list = *dialog.GetList();
        // The search starts at the top and matches the whole label, so "tif" does not stop at
        // "tiff". A missing extension gives -1, which the assertion below catches before a row is
        // ticked; it leaves only this method, not the calling test.
        const long row = list.FindItem(-1, extension);
        ASSERT_GE(row, 0) << wxString(extension);
        list.CheckItem(row, ticked);
    }

    int Run(std::function<void()> step, int answer)
    {
        // Must exist before DoModal, which does not return until the dialog is closed. The step
        // and the closing event therefore run from inside the modal loop.
        fx::WhenShown shown(dialog, [&] {
            step();
            wxCommandEvent click(wxEVT_BUTTON, answer);
            dialog.GetEventHandler()->ProcessEvent(click);
        });
        return dialog.DoModal(nullptr);
    }

    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
    RecordingDefaults defaults;
    CAssociationDlg dialog{registry, defaults};
};

TEST_F(CAssociationDlgTest, ListsTheExtensionsButCompoundDocumentsTickedWhereTheProgramOpensThem)
{
    EXPECT_EQ(Run(
                  [&] {
                      // The compound document format is registered as well, yet no row is expected
                      // for it. JPEG is unticked because its types belong to another program in
                      // the fake defaults.
                      EXPECT_EQ(Rows(), (std::vector<Row>{{L"jpe", L"Joint Photographic Experts Group JFIF", false},
                                                          {L"jpeg", L"Joint Photographic Experts Group JFIF", false},
                                                          {L"jpg", L"Joint Photographic Experts Group JFIF", false},
                                                          {L"png", L"Portable Network Graphics", true},
                                                          {L"tif", L"Tagged Image File", true},
                                                          {L"tiff", L"Tagged Image File", true}}));
                      EXPECT_EQ(dialog.GetList()->GetColumnCount(), 2);
                      fx::SaveScreenshot(dialog, "association.png");
                  },
                  CAssociationDlg::IDOK),
              CAssociationDlg::IDOK);
    // OK without a change writes every ticked row again.
    EXPECT_EQ(defaults.written, (std::vector<std::string>{"image/png", "image/tif", "image/tiff"}));
}

// The same ticks closed by each button: OK writes the ticked rows only (JPEG
// now, PNG no longer), Cancel writes nothing.
struct AnswerCase {
    // Becomes the suffix of the generated test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    int answer;
    std::vector<std::string> written;
};

class CAssociationDlgAnswerTest : public CAssociationDlgTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CAssociationDlgAnswerTest, OkWritesTheTickedRowsOnlyAndCancelWritesNothing)
{
    const AnswerCase& c = GetParam();
    EXPECT_EQ(Run(
                  [&] {
                      Tick(L"jpg", true);
                      Tick(L"png", false);
                  },
                  c.answer),
              c.answer);
    EXPECT_EQ(defaults.written, c.written);
}

// The ticks start as png, tif and tiff; the step adds jpg and drops png, which leaves jpg, tif and
// tiff for OK to write.
INSTANTIATE_TEST_SUITE_P(
    Answers, CAssociationDlgAnswerTest,
    ::testing::Values(AnswerCase{"Ok", CAssociationDlg::IDOK, {"image/jpg", "image/tif", "image/tiff"}},
                      AnswerCase{"Cancel", CAssociationDlg::IDCANCEL, {}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Two extensions of one format are independent: with tif unticked, image/tiff is still written and
// image/tif is not.
TEST_F(CAssociationDlgTest, AnUntickedRowIsNotWritten)
{
    EXPECT_EQ(Run(
                  [&] {
                      Tick(L"jpg", true);
                      Tick(L"png", false);
                      Tick(L"tif", false);
                  },
                  CAssociationDlg::IDOK),
              CAssociationDlg::IDOK);
    EXPECT_EQ(defaults.written, (std::vector<std::string>{"image/jpg", "image/tiff"}));
}

} // namespace
