#include "mainframe/acquire/acquire_hooks.h"

#include "mainframe/acquire/twain_impl.h"
#include "mainframe/views/normal_view.h"

void InstallAcquisitionHooks()
{
    NormalView::SelectTwainSourceHook().Install([](NormalView& view) { view.GetTwain().SelectTwainSource(); });
    NormalView::AcquireHook().Install([](NormalView& view) { view.GetTwain().Acquire(); });
    NormalView::AcquireNativeHook().Install([](NormalView& view) { view.GetTwain().AcquireNative(); });
}
