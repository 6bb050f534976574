#include "base/item_properties.h"

#include <gtest/gtest.h>

#include "base/recording_message_box_host.h"
#include "support/test_labels.h"
#include "tests/platform/private_session_bus.h"

namespace {

TEST(ShowItemProperties, WithoutAFileManagerABoxSaysWhy)
{
    QV::Test::PrivateSessionBus session;
    QV::Test::RecordingMessageBoxHost boxes;
    QV::ShowItemProperties({L"/photos/a.jpg"});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"No application is associated with the specified file for this operation."),
              std::wstring::npos)
        << boxes.shown[0].text;
    // Nothing to show the properties of: nothing to tell.
    QV::ShowItemProperties({L"relative.jpg"});
    EXPECT_EQ(boxes.shown.size(), 1u);
}
// The bus connection has a thread of its own.
QV_TEST_STARTS_THREADS(ShowItemProperties, WithoutAFileManagerABoxSaysWhy);

} // namespace
