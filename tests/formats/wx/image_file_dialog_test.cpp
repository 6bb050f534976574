#include "formats/wx/image_file_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "base/file_fixtures.h"
#include "base/wx/when_shown.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "formats/built_in_formats.h"
#include "formats/fake_loader.h"
#include "formats/wx/file_chooser.h"
#include "formats/wx/load_jpg_page.h"
#include "platform/text.h"

namespace {

using QV::Test::FakeFormat;
using QV::Test::FakeLoaderFactory;
using QV::Test::WhenShown;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

void Respond(CImageFileDialog& dialog, int response)
{
    gtk_dialog_response(GTK_DIALOG(dialog.GetHandle()), response);
}

// The chooser sets its folder asynchronously and ignores an "accept" that
// comes before: steps wait until it shows the folder.
std::function<bool()> ShowsFolder(CImageFileDialog& dialog, const std::string& folder)
{
    return [&dialog, folder] {
        gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog.GetHandle()));
        const bool shown = current != nullptr && folder == current;
        g_free(current);
        return shown;
    };
}

// The built-in rows over fake loaders: BMP, JPG, PNG, TIF are written, PSD is not.
class CImageFileDialogTest : public ::testing::Test, protected QV::Test::FakeBuiltInFormats {
protected:
    CImageFileDialogTest()
    {
        for (FakeFormat* format : {&jpeg, &bmp, &png, &tiff, &psd})
            registry.Register(std::make_unique<FakeLoaderFactory>(*format));
    }

    QV::Image ReadWith(const wchar_t* loaderName)
    {
        QV::Image image;
        image.LoaderName = loaderName;
        return image;
    }

    QV::Test::TempFolder folder;
    // The front end keeps its loaders' options in the settings when it goes.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
};

TEST_F(CImageFileDialogTest, OpensOnTheImagesTypeAndTheNameFollowsEachTypeChosen)
{
    CImageFileDialog dialog(registry, folder.Wide("scan.psd"));
    dialog.SetImage(ReadWith(L"PhotoShop"));  // cannot be written: JPEG

    struct Seen {
        std::wstring name;
        int position = 0;
        bool optionsEnabled = false;
        std::wstring description;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
        seen.push_back({QV::GetChooserName(dialog), QV::GetChooserFilterPosition(dialog),
                        dialog.GetOptionsButton()->IsEnabled(), dialog.GetDescription()->GetValue().ToStdWstring()});
    };
    const WhenShown shown(dialog, [&] {
        look();
        // The chooser is the desktop's own window, which does not draw itself
        // into our pixels: the virtual display's picture is taken.
        QV::Test::SaveScreenScreenshot("image_file_dialog.png");
        QV::SetChooserFilterPosition(dialog, 3);  // PNG, as the user picks it
        look();
        QV::SetChooserFilterPosition(dialog, 1);  // BMP
        look();
        QV::SetChooserName(dialog, L"plain");  // no extension: stays as typed
        QV::SetChooserFilterPosition(dialog, 4);
        look();
        Respond(dialog, GTK_RESPONSE_CANCEL);
    }, ShowsFolder(dialog, folder.path.string()), "the folder");
    EXPECT_EQ(dialog.DoModal(), 2);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].name, L"scan.jpg");  // the case of the name's own extension
    EXPECT_EQ(seen[0].position, 2);
    EXPECT_TRUE(seen[0].optionsEnabled);
    EXPECT_EQ(seen[0].description, jpeg.description);
    EXPECT_EQ(seen[1].name, L"scan.PNG");
    EXPECT_FALSE(seen[1].optionsEnabled);
    EXPECT_EQ(seen[1].description, png.description);
    EXPECT_EQ(seen[2].name, L"scan.BMP");
    EXPECT_FALSE(seen[2].optionsEnabled);
    EXPECT_EQ(seen[3].name, L"plain");
    EXPECT_EQ(seen[3].position, 4);
    EXPECT_EQ(dialog.GetSelectedExtension(), L"TIF");
}

TEST_F(CImageFileDialogTest, SavingAnswersThePathAndTheChosenTypesExtension)
{
    CImageFileDialog dialog(registry, folder.Wide("photo.jpg"));
    dialog.SetImage(ReadWith(L"JointPhotographicExpertsGroupJFIF"));
    const WhenShown shown(dialog, [&] {
        QV::SetChooserFilterPosition(dialog, 3);
        QV::SetChooserName(dialog, L"K\u00f6ln copy");  // typed without extension
        Respond(dialog, GTK_RESPONSE_ACCEPT);
    }, ShowsFolder(dialog, folder.path.string()), "the folder");
    ASSERT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.GetFileName(), folder.Wide("K\xc3\xb6ln copy.PNG"));
    EXPECT_EQ(dialog.GetSelectedExtension(), L"PNG");
}

// A name typed with the extension of another writable format is saved in that
// format, whatever entry the list shows.
TEST_F(CImageFileDialogTest, ANameTypedWithAnotherFormatsExtensionIsSavedInThatFormat)
{
    CImageFileDialog dialog(registry, folder.Wide("photo.jpg"));
    dialog.SetImage(ReadWith(L"JointPhotographicExpertsGroupJFIF"));
    const WhenShown shown(dialog, [&] {
        QV::SetChooserName(dialog, L"copy.png");
        Respond(dialog, GTK_RESPONSE_ACCEPT);
    }, ShowsFolder(dialog, folder.path.string()), "the folder");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFileName(), folder.Wide("copy.png"));
    EXPECT_EQ(dialog.GetSelectedFormat(), png.key);
    EXPECT_EQ(dialog.GetSelectedExtension(), L"PNG");
}

// A folder whose name is not UTF-8 (a Latin-1 byte) is saved into as it is.
TEST_F(CImageFileDialogTest, AFolderNameThatIsNotUtf8StaysAsOnDisk)
{
    const std::string latin1 = folder.Native("bilder\xe9");
    ASSERT_EQ(mkdir(latin1.c_str(), 0700), 0);
    CImageFileDialog dialog(registry, QV::Platform::FileNameToWide(latin1 + "/photo.jpg"));
    dialog.SetImage(ReadWith(L"JointPhotographicExpertsGroupJFIF"));
    const WhenShown shown(dialog, [&] { Respond(dialog, GTK_RESPONSE_ACCEPT); }, ShowsFolder(dialog, latin1),
                          "the folder");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(QV::Platform::WideToFileName(dialog.GetFileName()), latin1 + "/photo.jpg");
}

TEST_F(CImageFileDialogTest, OptionsRunTheChosenFormatsDialog)
{
    jpeg.settingNames = {L"Quality"};
    jpeg.optionsValue = 33;
    CImageFileDialog dialog(registry, folder.Wide("photo.jpg"));
    dialog.SetImage(ReadWith(L"JointPhotographicExpertsGroupJFIF"));
    const WhenShown shown(dialog, [&] {
        wxCommandEvent click(wxEVT_BUTTON, CImageFileDialog::IDC_OPTIONS);
        dialog.GetOptionsButton()->GetEventHandler()->ProcessEvent(click);
        Respond(dialog, GTK_RESPONSE_CANCEL);
    }, ShowsFolder(dialog, folder.path.string()), "the folder");
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(jpeg.created, 1);  // the JPEG loader was made to show its options
}

// The program's own registry and JPEG page: Options opens the page over the
// kept image, and the options confirmed there stay with the dialog's loader.
TEST(CImageFileDialog, OptionsOpenTheJpegPageOverTheImage)
{
    QV::InstallLoadJpgPage();
    const ImageLoaderRegistry registry;
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    QV::Image image;
    image.Create(40, 30, QV::PixelFormat24);
    image.LoaderName = kJpegFormat.Key;
    CImageFileDialog dialog(registry, folder.Wide("photo.jpg"));
    dialog.SetImage(image);

    bool pageOpened = false;
    int quality = 0;
    std::unique_ptr<WhenShown> onPage;
    const WhenShown shown(dialog, [&] {
        onPage = std::make_unique<WhenShown>([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* page = dynamic_cast<CLoadJpgPage*>(window)) {
                    pageOpened = true;
                    auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(CLoadJpgPage::IDC_QUALITY_EDIT));
                    edit->SetValue("42");
                    page->EndModal(IDOK);
                }
        });
        wxCommandEvent click(wxEVT_BUTTON, CImageFileDialog::IDC_OPTIONS);
        dialog.GetOptionsButton()->GetEventHandler()->ProcessEvent(click);
        auto* loader = dynamic_cast<CLoadJpg*>(dialog.GetModel().GetLoadAny().GetLoader(L"JPG"));
        quality = loader != nullptr ? loader->Quality : -1;
        Respond(dialog, GTK_RESPONSE_CANCEL);
    }, ShowsFolder(dialog, folder.path.string()), "the folder");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    QV::InstallJpegOptionsPage(nullptr);
    EXPECT_TRUE(pageOpened);
    EXPECT_EQ(quality, 42);
}

} // namespace
