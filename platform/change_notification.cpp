#include "platform/change_notification.h"

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {

struct ChangeNotification::State {
    std::unique_ptr<GMainContext, GMainContextUnref> context;
    GObjectPtr<GFileMonitor> monitor;
    gulong handler = 0;
    GObjectPtr<GFileMonitor> fileMonitor;
    gulong fileHandler = 0;
    // Written by the monitor's callback, which the context dispatches on the
    // owning thread inside Wait.
    bool changed = false;
};

namespace {

void OnChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer changed) { *static_cast<bool*>(changed) = true; }

void WakeContext(void* context) { g_main_context_wakeup(static_cast<GMainContext*>(context)); }

void CloseMonitor(GObjectPtr<GFileMonitor>& monitor, gulong& handler)
{
    if (!monitor)
        return;
    g_signal_handler_disconnect(monitor.get(), handler);
    g_file_monitor_cancel(monitor.get());
    monitor.reset();
    handler = 0;
}

} // namespace

ChangeNotification::ChangeNotification() : m_state(std::make_unique<State>())
{
    m_state->context.reset(g_main_context_new());
    g_main_context_push_thread_default(m_state->context.get());
}

ChangeNotification::~ChangeNotification()
{
    Close();
    // Whatever the cancelled monitor still had queued is dropped with the context.
    while (g_main_context_iteration(m_state->context.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(m_state->context.get());
}

bool ChangeNotification::Watch(const std::wstring& pathOrUri)
{
    Close();
    GObjectPtr<GFile> file = FileFromText(WideToFileName(pathOrUri));
    if (!file)
        return false;
    GObjectPtr<GFileMonitor> monitor(g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
    if (!monitor)
        return false;
    m_state->handler = g_signal_connect(monitor.get(), "changed", G_CALLBACK(OnChanged), &m_state->changed);
    m_state->monitor = std::move(monitor);
    m_state->changed = false;
    return true;
}

bool ChangeNotification::WatchFile(const std::wstring& path)
{
    CloseFile();
    GObjectPtr<GFile> file = FileFromText(WideToFileName(path));
    if (!file)
        return false;
    GObjectPtr<GFileMonitor> monitor(g_file_monitor_file(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
    if (!monitor)
        return false;
    m_state->fileHandler = g_signal_connect(monitor.get(), "changed", G_CALLBACK(OnChanged), &m_state->changed);
    m_state->fileMonitor = std::move(monitor);
    return true;
}

void ChangeNotification::CloseFile()
{
    if (!m_state->fileMonitor)
        return;
    // What the monitors have queued is taken first: a change of the file
    // watched until now is still a change to report.
    while (g_main_context_iteration(m_state->context.get(), FALSE)) {
    }
    CloseMonitor(m_state->fileMonitor, m_state->fileHandler);
}

void ChangeNotification::Close()
{
    CloseMonitor(m_state->fileMonitor, m_state->fileHandler);
    if (!m_state->monitor)
        return;
    CloseMonitor(m_state->monitor, m_state->handler);
    m_state->changed = false;
}

bool ChangeNotification::IsWatching() const { return static_cast<bool>(m_state->monitor); }

bool ChangeNotification::IsWatchingFile() const { return static_cast<bool>(m_state->fileMonitor); }

uint32_t ChangeNotification::Wait(const std::vector<Event*>& events)
{
    if (events.empty() && !m_state->monitor)
        return WAIT_FAILED;
    // An event set after it was looked at wakes the context, and a context
    // woken before it sleeps does not sleep: no set is lost.
    const Event::Waker waker{&WakeContext, m_state->context.get()};
    for (Event* event : events)
        event->AddWaker(&waker);
    uint32_t result = WAIT_FAILED;
    for (;;) {
        if (!events.empty()) {
            result = Event::WaitForAny(events, 0);
            if (result != WAIT_TIMEOUT)
                break;
        }
        if (m_state->changed) {
            m_state->changed = false;
            result = WAIT_OBJECT_0 + static_cast<uint32_t>(events.size());
            break;
        }
        g_main_context_iteration(m_state->context.get(), TRUE);
    }
    for (Event* event : events)
        event->RemoveWaker(&waker);
    return result;
}

} // namespace QV::Platform
