/*
 * Checks the page selection of a tabbed dialog container and the geometry of its tabs, both
 * without a window. The model reports what it does through a host interface; the fake host turns
 * each call into a word in a log, so the tests compare the order of calls as well as their
 * content. The layout tests work on plain rectangles and points.
 */
#include "ui/dlg_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog_tab_layout.h"

namespace QV {
namespace {

// Records every call as a word, in order.
class FakeContainerHost : public IDlgContainerHost {
public:
    // A nonzero answer to DCN_SELCHANGING vetoes the change; the answer to other codes is 0.
    int Notify(int code) override
    {
        log.push_back("notify " + std::to_string(code));
        return code == DCN_SELCHANGING ? refuse : 0;
    }
    void SwitchPage(int oldIndex, int newIndex) override
    {
        log.push_back("switch " + std::to_string(oldIndex) + ">" + std::to_string(newIndex));
    }
    bool FocusIsInside() const override { return focusInside; }
    void FocusFirstChild(int index) override { log.push_back("focus child " + std::to_string(index)); }
    void FocusContainer() override { log.push_back("focus container"); }

    std::vector<std::string> log;
    int refuse = 0;
    bool focusInside = false;
};

class DlgContainerModelTest : public ::testing::Test {
protected:
    // Leaves three pages, 0 to 2, with none selected, and drops whatever adding them logged.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(model.AddItem(), i);
        host.log.clear();
    }
    FakeContainerHost host;
    // Declared after host because it is constructed from it.
    DlgContainerModel model{host};
};

TEST_F(DlgContainerModelTest, FirstSelectionTakesTheFocusLaterOnesOnlyFromInside)
{
    EXPECT_TRUE(model.SetCurSel(0));
    // The changing notice (-552) comes before the switch so that it can still be refused; -551
    // follows once page and focus are settled. The old index -1 means that no page was selected.
    EXPECT_EQ(host.log, (std::vector<std::string>{"notify -552", "switch -1>0", "focus container", "notify -551"}));
    host.log.clear();
    host.focusInside = false;
    EXPECT_TRUE(model.SetCurSel(1));
    EXPECT_EQ(host.log, (std::vector<std::string>{"notify -552", "switch 0>1", "notify -551"}));
    host.log.clear();
    // With the focus on the old page, it has to move into the new one instead of staying on a page
    // that was switched away.
    host.focusInside = true;
    EXPECT_TRUE(model.SetCurSel(2));
    EXPECT_EQ(host.log, (std::vector<std::string>{"notify -552", "switch 1>2", "focus child 2", "notify -551"}));
    EXPECT_EQ(model.GetCurSel(), 2);
}

TEST_F(DlgContainerModelTest, SameOutOfRangeOrRefusedChangesNothing)
{
    model.SetCurSel(1);
    host.log.clear();
    EXPECT_TRUE(model.SetCurSel(1));
    EXPECT_TRUE(host.log.empty()) << "the page already shown sends nothing";
    // The neighbours of the valid range 0 to 2. They are rejected before the host is asked, hence
    // the empty log.
    for (int index : {-1, 3}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(model.SetCurSel(index));
        EXPECT_TRUE(host.log.empty());
    }
    host.refuse = 1;
    EXPECT_FALSE(model.SetCurSel(0));
    // The refusal ends the sequence: no switch, no focus move, no final notice.
    EXPECT_EQ(host.log, std::vector<std::string>{"notify -552"});
    EXPECT_EQ(model.GetCurSel(), 1);
}

TEST(DialogTabLayoutTest, TabsSitSideBySideAboveTheDisplayArea)
{
    const RECT client{0, 0, 300, 200};
    const DialogTabLayout layout = LayoutDialogTabs({40, 60}, 14, client);
    ASSERT_EQ(layout.Tabs.size(), 2u);
    EXPECT_EQ(layout.Tabs[0].right - layout.Tabs[0].left, 40 + 2 * kTabPaddingX);
    EXPECT_EQ(layout.Tabs[1].left, layout.Tabs[0].right);
    EXPECT_EQ(layout.Tabs[0].bottom - layout.Tabs[0].top, 14 + 2 * kTabPaddingY);
    EXPECT_GT(layout.DisplayArea.top, layout.Tabs[0].bottom);
    EXPECT_LT(layout.DisplayArea.bottom, client.bottom);
    EXPECT_GT(layout.DisplayArea.left, client.left);
    EXPECT_LT(layout.DisplayArea.right, client.right);
    struct Case {
        POINT Point;
        int Tab;
    };
    // A tab owns its left and top edges but not its right and bottom ones. The shared edge
    // therefore belongs to tab 1, and the right edge of the last tab to none.
    for (const Case& c : {Case{{layout.Tabs[0].left, layout.Tabs[0].top}, 0},
                          Case{{layout.Tabs[0].right, layout.Tabs[0].top}, 1},
                          Case{{layout.Tabs[1].right, layout.Tabs[0].top}, -1},
                          Case{{layout.Tabs[0].left, layout.Tabs[0].bottom}, -1}}) {
        SCOPED_TRACE(testing::Message() << c.Point.x << "," << c.Point.y);
        EXPECT_EQ(HitTestDialogTabs(layout, c.Point), c.Tab);
    }
    // A 2 x 2 client is smaller than the margins around the display area, which may shrink to
    // nothing but must not turn inside out.
    const DialogTabLayout tiny = LayoutDialogTabs({}, 14, RECT{0, 0, 2, 2});
    EXPECT_FALSE(tiny.DisplayArea.right < tiny.DisplayArea.left || tiny.DisplayArea.bottom < tiny.DisplayArea.top);
}

} // namespace
} // namespace QV
