// Faults of our own that the sanitizers must report whatever the suppression
// files pass over (tests/sanitizer/*.supp): the sanitizer builds register each
// as a test that passes only when its report appears. A suppression that
// matched a whole library (any frame of GLib, say) would hide them.
//
//   sanitizer_canaries leak  - a string from g_strdup never freed
//   sanitizer_canaries race  - a worker and a main-loop idle callback write one
//                              variable without a lock
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// volatile: the writes are the fault shown, and must not be optimised away.
char* volatile g_kept = nullptr;
volatile int g_shared = 0;

[[gnu::noinline]] void CanaryLeaksAGlibString()
{
    // Lost on purpose: the pointer is overwritten, so nothing reaches the string.
    g_kept = g_strdup("never freed");
    g_kept = nullptr;
}

[[gnu::noinline]] gboolean CanaryIdleCallbackWrites(gpointer loop)
{
    g_shared = 2;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

[[gnu::noinline]] void CanaryWorkerWrites(GMainLoop* loop)
{
    g_idle_add(CanaryIdleCallbackWrites, loop);
    // After the hand-over: nothing orders this write with the callback's.
    g_shared = 1;
}

void CanaryWorkerAndIdleCallbackRace()
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread worker(CanaryWorkerWrites, loop);
    g_main_loop_run(loop);
    worker.join();
    g_main_loop_unref(loop);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "leak") == 0) {
        CanaryLeaksAGlibString();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "race") == 0) {
        CanaryWorkerAndIdleCallbackRace();
        return 0;
    }
    std::fprintf(stderr, "usage: %s leak|race\n", argv[0]);
    return 2;
}
