// The thumbnail control's logic over a temporary folder, with a host that
// records what the logic asks of the window. Shared by the logic's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "browser/folder_window_impl.h"
#include "imaging/image.h"
#include "imaging/image_data_object.h"

namespace QV::Test {

// Records what the logic asks of the window.
class FakeHost : public IFolderWindowHost {
public:
    // Rectangles stay in the order of the requests and duplicates are kept, so a test can tell one
    // repaint of an item from two.
    std::vector<RECT> invalidated;
    int invalidatedAll = 0;
    int menus = 0;
    // What DragSelection reports back. Set it before the press, because the control asks for the
    // drag while it handles OnLButtonDown.
    DragResult drag = DragResult::NoDrag;
    int drags = 0;
    bool toolTipActive = false;

    void InvalidateClient(const RECT& rect) override { invalidated.push_back(rect); }
    void InvalidateAll() override { ++invalidatedAll; }
    void UpdateScrollBars() override {}
    void SetFocusToWindow() override {}
    void ActivateToolTip(bool active) override { toolTipActive = active; }
    DragResult DragSelection(POINT) override
    {
        ++drags;
        return drag;
    }
    void ShowContextMenu(POINT) override { ++menus; }
    // The empty rectangle means no text is ever measured here.
    RECT FocusTextRect(int, const RECT&) override { return RECT{0, 0, 0, 0}; }
};

// A clipboard that offers what the test puts in and keeps what is put on it.
class FakeClipboard : public IFolderClipboard {
public:
    std::vector<std::wstring> files;
    bool cut = false;
    bool offersImage = false;
    Image image;
    // The RefPtr keeps the data object alive after CopyToClipboard has returned, so a test can
    // still read its formats.
    RefPtr<CImageDataObject> put;
    int puts = 0;

    bool GetFiles(std::vector<std::wstring>& paths, bool& wasCut) override
    {
        // Both outputs are written even when there are no files; only the result says whether they
        // count.
        paths = files;
        wasCut = cut;
        return !files.empty();
    }
    bool OffersPaste() override { return !files.empty() || offersImage; }
    bool HasImage() override { return offersImage; }
    bool GetImage(Image& picture) override
    {
        // An offered picture without pages counts as a failure, and the caller's image stays as it
        // was.
        if (!offersImage || image.Pages.empty())
            return false;
        picture = image;
        return true;
    }
    bool SetData(CImageDataObject* object) override
    {
        ++puts;
        put = object;
        return true;
    }
};

// Answers every overwrite question alike and records questions and errors.
class FakeFileHost : public IFileOperationHost {
public:
    OverwriteAnswer answer = OverwriteAnswer::No;
    std::vector<std::wstring> asked;
    std::vector<std::wstring> errors;

    bool ConfirmDelete(const std::vector<std::wstring>&, bool) override { return true; }
    OverwriteAnswer ConfirmOverwrite(const std::wstring&, const std::wstring& target) override
    {
        asked.push_back(target);
        return answer;
    }
    void ReportError(const std::wstring& path, const std::wstring&) override { errors.push_back(path); }
};

class FolderWindowFixture : public ::testing::Test {
protected:
    FolderWindowFixture()
    {
        // The lambda reads the member at every call, so raising now moves the clock without any
        // waiting.
        state.SetTickSource([this] { return now; });
        state.SetOpenFunction([this](std::wstring_view path) {
            opened.emplace_back(path);
            return true;
        });
        std::filesystem::create_directories(temp.path / "empty");
        std::filesystem::create_directories(temp.path / "photos");
        // Sorted by name: apple, Beach, beach2, cat, dog, emu, fox (7 items; 3 columns in 400 pixels).
        for (const char* name : {"apple.jpg", "Beach.jpg", "beach2.jpg", "cat.jpg", "dog.jpg", "emu.jpg", "fox.jpg"})
            QV::Test::WriteText(temp.path / "photos" / name, name);
        ctrl.services.clipboard = &clipboard;
        ctrl.services.fileHost = &fileHost;
    }

    void Open(const char* folder, int layout = QV::kFolderLayoutNormal)
    {
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(state.OpenFolderPath(temp.Wide(folder)));
        ctrl.SetLayout(layout);
        // The positions used by the tests, such as the empty spot at 5,290, assume this client
        // size.
        ctrl.OnSize(SIZE{400, 300});
    }
    int Index(const std::wstring& name) { return state.GetFolder()->FindItem(name); }
    int Focus() { return state.GetFolder()->GetFocus(); }
    // Indexes come out in ascending order whatever order the items were selected in, so expected
    // lists must be sorted.
    std::vector<int> Selected()
    {
        std::vector<int> selected;
        for (int i = 0; i < state.GetItemCount(); ++i)
            if (state.GetFolder()->IsItemSelected(i))
                selected.push_back(i);
        return selected;
    }
    // The centre of an item's cell in client coordinates.
    POINT At(int index)
    {
        // The cell is asked for at each call, so the point follows a change of layout or columns.
        const RECT cell = ctrl.ClientCell(index);
        return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }

    // Members are built in the order written here, and that order matters. The folder comes first
    // because the next member takes its path, and the environment is redirected before the state
    // and the control exist. The control is built from the state, the coupling and the host, so
    // those three stand above it.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    FolderState state;
    DWORD now = 100000;
    std::vector<std::wstring> opened;
    FakeHost host;
    FolderWindowImpl ctrl{state, &coupling, host};
    FakeClipboard clipboard;
    FakeFileHost fileHost;
};

} // namespace QV::Test
