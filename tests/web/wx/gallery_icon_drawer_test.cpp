#include "web/wx/gallery_icon_drawer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/wx/system_image_list.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "folder/folder_item.h"
#include "imaging/image.h"
#include "web/gallery_picture.h"

namespace {

// The toolkit runs for the whole test program (wx_environment_test.cpp).

// Whether any pixel of the picture differs from white.
bool HasIcon(const QV::Image& picture)
{
    const QV::Page& page = picture.Pages.at(0);
    for (int y = 0; y < page.GetHeight(); ++y)
        for (int x = 0; x < page.GetWidth() * 3; ++x)
            if (page.GetRow(y)[x] != 0xFF)
                return true;
    return false;
}

TEST(GalleryIconDrawer, DrawsTheTypeIconOnAnyThread)
{
    ToolkitGlobalsScope globals;
    QV::InstallWxGalleryIconDrawer();
    QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
    item->m_iconIndex = QV::GetSystemIconIndex("image/jpeg");

    const QV::Image here = QV::DrawGalleryPicture(*item, 0xFFFFFF);
    EXPECT_TRUE(HasIcon(here));

    // A preview page's thread: the icon comes from the toolkit's thread.
    QV::Image there;
    std::atomic<bool> done{false};
    std::thread page([&] {
        there = QV::DrawGalleryPicture(*item, 0xFFFFFF);
        done = true;
    });
    EXPECT_TRUE(QV::Test::WaitFor([&] { return done.load(); }));
    page.join();
    EXPECT_TRUE(HasIcon(there));

    item->m_iconIndex = 100000;
    EXPECT_FALSE(HasIcon(QV::DrawGalleryPicture(*item, 0xFFFFFF))) << "no such icon: the background alone";
    QV::InstallGalleryIconDrawer({});
}

} // namespace
