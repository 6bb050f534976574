// The "Filter" menu's commands of the image-showing views (the browser view's
// image pane and the slide show): one CommandFilter per filter and view. A
// command stops loading and the show, then runs the filter over the view's
// image (browser/filter_command.h) with the view as its window host: the wait
// cursor, the progress dialog over the main window, the view laid out anew and
// the status text. A view V gives GetState() (the application state) and
// SetScale(bool); FilterImageWindow(V&) names its image window (null before it
// exists). UI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "base/status.h"
#include "browser/filter_command.h"
#include "imaging/filters/filters.h"
#include "mainframe/app/application_state.h"
#include "mainframe/commands/command.h"
#include "mainframe/commands/command_burst.h"
#include "mainframe/commands/command_map.h"
#include "platform/win_types.h"

class CImageWindowBase;
class CProgressDlg;
class NormalView;
class SlideShowView;
class ViewBase;

namespace FilterCommand {
constexpr UINT Blur = 40437;
constexpr UINT ColorAdjust = 40438;
constexpr UINT ContrastStretch = 40439;
constexpr UINT Crop = 40440;
constexpr UINT Dither = 40441;
constexpr UINT Edge = 40442;
constexpr UINT Embos = 40443;
constexpr UINT Frame = 40444;
constexpr UINT GreyScale = 40445;
constexpr UINT Negate = 40446;
constexpr UINT Quantize = 40447;
constexpr UINT RedEye = 40448;
constexpr UINT Resize = 40456;
constexpr UINT Rotate = 40451;
constexpr UINT RotateLeft = 40452;
constexpr UINT RotateRight = 40453;
constexpr UINT Sharpen = 40454;
constexpr UINT Soften = 40455;
} // namespace FilterCommand

// The image window a filter of the view acts in.
CImageWindowBase* FilterImageWindow(NormalView& view);
CImageWindowBase* FilterImageWindow(SlideShowView& view);

// The command's menu text (without "&" and keys), which names its change in
// the undo and save questions; empty for an id the main menu lacks.
std::wstring FilterChangeText(UINT command);

// The rectangle a filter acts on: the window's selection when there is one,
// else the bounds of the shown image (also without a window).
RECT FilterActionRect(const CImageWindowBase* window, const ImageState& state);

// The windows of one filter run in a view: the busy cursor, the progress
// dialog over the view's main window (disabled while it shows), the view
// laid out for the new image, the status text from the image state. With a
// burst, the progress dialog takes the keys of the burst's commands.
class ViewFilterHost final : public IFilterCommandHost {
public:
    ViewFilterHost(ViewBase& view, ImageState& state, CommandBurst* burst = nullptr);
    ~ViewFilterHost();
    ViewFilterHost(const ViewFilterHost&) = delete;
    ViewFilterHost& operator=(const ViewFilterHost&) = delete;

    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    QV::IStatus& OpenProgress(const std::wstring& title) override;
    void CloseProgress() override;
    void RefreshView() override;
    void UpdateStatusText() override;

private:
    ViewBase& m_view;
    ImageState& m_state;
    CommandBurst* m_burst;
    std::unique_ptr<CProgressDlg> m_progress;
    std::optional<CommandBurst::Keys> m_keys;
};

// A quarter turn of the view's image (FilterCommand::RotateLeft or
// RotateRight). A turn's key (of the image or of the selected files) pressed
// while a turn runs is queued, and the turns are made one after the other, in
// the order asked, each with its undo record; a cancelled or failed turn drops
// those queued.
void RunQuarterTurn(ViewBase& view, ImageState& state, CImageWindowBase* window, UINT command);

template <class View, class Filter>
class CommandFilter : public CommandBase<View> {
public:
    CommandFilter(View& view, UINT command) : CommandBase<View>(view), m_command(command) {}

    void Invoke() override
    {
        ImageState& state = this->m_owner.GetState().GetImageState();
        // The load under way and any late result are dropped, the show stops.
        state.StopPlaying();
        if constexpr (std::is_same_v<Filter, CFilterRotateLeft> || std::is_same_v<Filter, CFilterRotateRight>) {
            RunQuarterTurn(this->m_owner, state, FilterImageWindow(this->m_owner),
                           std::is_same_v<Filter, CFilterRotateLeft> ? FilterCommand::RotateLeft
                                                                     : FilterCommand::RotateRight);
        } else {
            ViewFilterHost host(this->m_owner, state);
            RunFilterCommand<Filter>(state, host, FilterActionRect(FilterImageWindow(this->m_owner), state),
                                     FilterChangeText(m_command));
        }
    }
    bool IsEnabled() override { return !this->m_owner.GetState().GetImageState().GetImage().Pages.empty(); }

private:
    UINT m_command;
};

// The eighteen filter commands of the view, in the menu's order.
template <class View>
void RegisterFilterCommands(CommandMap& map, View& view)
{
    namespace id = FilterCommand;
    map.Register<CommandFilter<View, CFilterBlur>>(id::Blur, view, id::Blur);
    map.Register<CommandFilter<View, CFilterColorAdjust>>(id::ColorAdjust, view, id::ColorAdjust);
    map.Register<CommandFilter<View, CFilterContrastStretch>>(id::ContrastStretch, view, id::ContrastStretch);
    map.Register<CommandFilter<View, CFilterCrop>>(id::Crop, view, id::Crop);
    map.Register<CommandFilter<View, CFilterDither>>(id::Dither, view, id::Dither);
    map.Register<CommandFilter<View, CFilterEdge>>(id::Edge, view, id::Edge);
    map.Register<CommandFilter<View, CFilterEmbos>>(id::Embos, view, id::Embos);
    map.Register<CommandFilter<View, CFilterFrame>>(id::Frame, view, id::Frame);
    map.Register<CommandFilter<View, CFilterGreyScale>>(id::GreyScale, view, id::GreyScale);
    map.Register<CommandFilter<View, CFilterNegate>>(id::Negate, view, id::Negate);
    map.Register<CommandFilter<View, CFilterQuantize>>(id::Quantize, view, id::Quantize);
    map.Register<CommandFilter<View, CFilterRedEye>>(id::RedEye, view, id::RedEye);
    map.Register<CommandFilter<View, CFilterResize>>(id::Resize, view, id::Resize);
    map.Register<CommandFilter<View, CFilterRotate>>(id::Rotate, view, id::Rotate);
    map.Register<CommandFilter<View, CFilterRotateLeft>>(id::RotateLeft, view, id::RotateLeft);
    map.Register<CommandFilter<View, CFilterRotateRight>>(id::RotateRight, view, id::RotateRight);
    map.Register<CommandFilter<View, CFilterSharpen>>(id::Sharpen, view, id::Sharpen);
    map.Register<CommandFilter<View, CFilterSoften>>(id::Soften, view, id::Soften);
}
