// Watches what the X display shows, through the DAMAGE extension, for the
// program-level benchmark: it prints "ready" once it watches, then waits
// until the screen's picture has not changed for a quiet period after its
// first change, and prints when the first and the last change came (seconds
// of CLOCK_MONOTONIC, the clock of Python's time.monotonic). Changes inside an
// ignored rectangle (an animation that never stops) do not count.
//
//   damage_watch [--quiet MS] [--timeout S] [--ignore X,Y,W,H]... [--armed-by-input]
//       settled:  "first T last T changes N"; exit 0; timeout: exit 1
//       --armed-by-input: the picture counts as settled only once a line (or
//       the end) has come on the standard input and the quiet period has
//       passed since then too; the caller sends it when the program's window
//       is mapped, so that a stray change before the program draws cannot end
//       the watch
//   damage_watch --learn MS
//       prints "periodic X Y W H COUNT" for every rectangle changed at least
//       ten times a second during MS milliseconds (the animations)
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Rect {
    int x, y, w, h;
    bool Holds(const XRectangle& r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + w && r.y + r.height <= y + h;
    }
};

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int Usage()
{
    std::fprintf(stderr, "usage: damage_watch [--quiet MS] [--timeout S] [--ignore X,Y,W,H]... [--armed-by-input]"
                         " | --learn MS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int quietMs = 3000;
    double timeout = 900;
    int learnMs = 0;
    std::vector<Rect> ignored;
    bool armed = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--armed-by-input") {
            armed = false;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (arg == "--quiet")
            quietMs = std::atoi(value);
        else if (arg == "--timeout")
            timeout = std::atof(value);
        else if (arg == "--learn")
            learnMs = std::atoi(value);
        else if (arg == "--ignore") {
            Rect r{};
            if (std::sscanf(value, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4)
                return Usage();
            ignored.push_back(r);
        } else
            return Usage();
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "damage_watch: cannot open the display\n");
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "damage_watch: the display has no DAMAGE extension\n");
        return 2;
    }
    // The root window's damage holds every window's drawing.
    XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const double start = Now();
    double first = 0;
    double last = 0;
    long changes = 0;
    std::map<std::tuple<int, int, int, int>, int> counts;
    double armedAt = start;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (!armed && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char line[256];
            // Whatever came (a line, the end, an error) arms the watch.
            [[maybe_unused]] const ssize_t got = read(STDIN_FILENO, line, sizeof line);
            armed = true;
            armedAt = Now();
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            const XRectangle& area = damage.area;
            if (learnMs > 0) {
                ++counts[{area.x, area.y, area.width, area.height}];
                continue;
            }
            bool skip = false;
            for (const Rect& r : ignored)
                skip = skip || r.Holds(area);
            if (skip)
                continue;
            const double now = Now();
            if (changes++ == 0)
                first = now;
            last = now;
        }
        const double now = Now();
        if (learnMs > 0 && now - start >= learnMs / 1000.0) {
            for (const auto& [rect, count] : counts) {
                if (count >= learnMs / 100)
                    std::printf("periodic %d %d %d %d %d\n", std::get<0>(rect), std::get<1>(rect), std::get<2>(rect),
                                std::get<3>(rect), count);
            }
            return 0;
        }
        if (learnMs == 0 && armed && changes > 0 && now - std::max(last, armedAt) >= quietMs / 1000.0) {
            std::printf("first %.3f last %.3f changes %ld\n", first, last, changes);
            return 0;
        }
        if (now - start > timeout) {
            std::printf("timeout changes %ld\n", changes);
            return 1;
        }
        poll(fds, armed ? 1 : 2, 50);
    }
}
