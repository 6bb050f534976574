/*
 * Binds the browser view's scanner hooks to the view's CTwain object and its capture hooks to the
 * free capture functions; only the start hook hands back a result, whether the key was armed.
 */
#include "mainframe/acquire/acquire_hooks.h"

#include "mainframe/acquire/screen_capture.h"
#include "mainframe/acquire/twain_impl.h"
#include "mainframe/views/normal_view.h"

void InstallAcquisitionHooks()
{
    NormalView::SelectTwainSourceHook().Install([](NormalView& view) { view.GetTwain().SelectTwainSource(); });
    NormalView::AcquireHook().Install([](NormalView& view) { view.GetTwain().Acquire(); });
    NormalView::AcquireNativeHook().Install([](NormalView& view) { view.GetTwain().AcquireNative(); });
    NormalView::StartScreenCaptureHook().Install([](NormalView& view) { return StartScreenCapture(view); });
    NormalView::StopScreenCaptureHook().Install([](NormalView& view) { StopScreenCapture(view); });
}
