// Start-up to a shown frame. The parent spawns this executable as the program (--child) and, runs
// alternating, as the baseline (--baseline-child: a minimal Qt Widgets program showing an empty main
// window), and times each run from spawn until the child says its window is on screen.
//   startup_bench [--runs N] [--warmup N] [--timeout-ms N]
// Run it under the display you want measured (Xvfb for the real figure; offscreen also works).

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_state.h"
#include "main/kolvantis.h"
#include "app/w_utama.h"
#include "runtime/dialogs.h"

extern char** environ;

namespace {

constexpr double kTargetMs = 150.0;
constexpr char kShown[] = "shown";

// Watches the frame: once its window is exposed and something in it has painted, the expose
// handler has already flushed the backing store, so the report goes out from a queued call.
class ShownWatcher : public QObject {
public:
    explicit ShownWatcher(std::function<QWidget*()> frame) : frame_(std::move(frame)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (reported_)
            return false;
        QWidget* frame = frame_();
        if (!frame)
            return false;
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            (watched == frame || frame->isAncestorOf(static_cast<QWidget*>(watched)))) {
            painted_ = true;
            check();
        } else if (event->type() == QEvent::Expose && watched == frame->windowHandle()) {
            check();
        }
        return false;
    }

private:
    void check() {
        if (queued_)
            return;
        queued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            queued_ = false;
            QWidget* frame = frame_();
            if (reported_ || !painted_ || !frame || !frame->windowHandle() ||
                !frame->windowHandle()->isExposed())
                return;
            reported_ = true;
            const std::string line =
                std::string(kShown) + ' ' + QGuiApplication::platformName().toStdString() + '\n';
            // Unbuffered: the parent stops its clock on this line.
            [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
            QCoreApplication::exit(0);
        }, Qt::QueuedConnection);
    }

    std::function<QWidget*()> frame_;
    bool painted_ = false;
    bool queued_ = false;
    bool reported_ = false;
};

// The program's own start, from its main(), with the watcher added before the frame opens.
int childMain(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Marvolent"));
    QApplication::setApplicationVersion(QStringLiteral(MARVOLENT_VERSION));
    runtime::QtDialogs dialogs;
    Kolvantis app(dialogs);
    ShownWatcher watcher([&app]() -> QWidget* { return app.frame(); });
    qapp.installEventFilter(&watcher);
    app.create();
    app.open(QString());
    const int rc = QApplication::exec();
    qapp.removeEventFilter(&watcher);
    app.destroy();
    return rc;
}

// What any Qt Widgets program pays to show a window: the floor under the program's own start.
int baselineChildMain(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QMainWindow window;
    ShownWatcher watcher([&window]() -> QWidget* { return &window; });
    qapp.installEventFilter(&watcher);
    window.resize(800, 600);
    window.show();
    const int rc = QApplication::exec();
    qapp.removeEventFilter(&watcher);
    return rc;
}

struct RunResult {
    bool ok = false;
    double ms = 0;
    std::string platform;
    std::string error;
};

std::string selfPath() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

RunResult runChild(const std::string& exe, const char* mode, char** env, int timeoutMs) {
    RunResult result;
    // Its report on one pipe, its warnings on another: they are shown only when a run fails.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::string arg0 = exe, arg1 = mode;
    char* args[] = {arg0.data(), arg1.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, args, env);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        result.error = std::string("posix_spawn: ") + std::strerror(rc);
        return result;
    }

    std::string got, warnings;
    bool line = false, outOpen = true, errOpen = true;
    std::chrono::steady_clock::time_point stop;
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    // After the report, keep draining warnings until the child has closed both pipes.
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        const int pr = ::poll(p, 2, static_cast<int>(left.count()));
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr <= 0)
            break;
        char buf[512];
        for (int k = 0; k < 2; ++k) {
            if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(p[k].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                (k == 0 ? outOpen : errOpen) = false;
                continue;
            }
            if (k == 1) {
                warnings.append(buf, static_cast<size_t>(n));
                continue;
            }
            got.append(buf, static_cast<size_t>(n));
            if (!line && got.find('\n') != std::string::npos) {
                stop = std::chrono::steady_clock::now();
                line = true;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);

    const bool hung = outOpen || errOpen;
    if (hung)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (!line && hung) {
        result.error = "the child did not report a shown frame within " + std::to_string(timeoutMs) + " ms";
    } else if (!line) {
        result.error = "the child ended (wait status " + std::to_string(status) +
                       ") without showing the frame; no display? try QT_QPA_PLATFORM=offscreen or xvfb-run";
    } else if (got.rfind(kShown, 0) != 0) {
        result.error = "unexpected child output: " + got.substr(0, got.find('\n'));
    } else if (hung) {
        result.error = "the child did not exit within " + std::to_string(timeoutMs) + " ms of its start";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = "the child did not exit cleanly (wait status " + std::to_string(status) + ")";
    }
    if (!result.error.empty()) {
        if (!warnings.empty())
            result.error += "\n--- its standard error ---\n" + warnings;
        return result;
    }
    got.resize(got.find('\n'));
    result.ok = true;
    result.ms = std::chrono::duration<double, std::milli>(stop - start).count();
    result.platform = got.size() > sizeof kShown ? got.substr(sizeof kShown) : std::string();
    return result;
}

bool parseCount(const char* text, int minimum, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < minimum || v > 100000)
        return false;
    out = static_cast<int>(v);
    return true;
}

int usage(const char* argv0) {
    std::fprintf(stderr, "usage: %s [--runs N] [--warmup N] [--timeout-ms N]\n", argv0);
    return 2;
}

int parentMain(int argc, char** argv) {
    int runs = 20, warmup = 1, timeoutMs = 10000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        int* target = a == "--runs" ? &runs : a == "--warmup" ? &warmup : a == "--timeout-ms" ? &timeoutMs : nullptr;
        const int minimum = a == "--warmup" ? 0 : 1;
        if (!target || i + 1 >= argc || !parseCount(argv[++i], minimum, *target))
            return usage(argv[0]);
    }

    const std::string exe = selfPath();
    if (exe.empty()) {
        std::fprintf(stderr, "startup_bench: cannot find its own executable\n");
        return 1;
    }

    // The frame makes no ODBC call at start; if one ever creeps in, it meets empty private ini
    // files rather than the machine's.
    char odbcDir[] = "/tmp/startup_bench.XXXXXX";
    if (!::mkdtemp(odbcDir)) {
        std::fprintf(stderr, "startup_bench: mkdtemp: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string odbcIni = std::string(odbcDir) + "/odbc.ini";
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "ODBCINI=", 8) != 0 && std::strncmp(*e, "ODBCSYSINI=", 11) != 0)
            envStrings.emplace_back(*e);
    }
    envStrings.push_back("ODBCSYSINI=" + std::string(odbcDir));
    envStrings.push_back("ODBCINI=" + odbcIni);
    std::vector<char*> env;
    for (std::string& s : envStrings)
        env.push_back(s.data());
    env.push_back(nullptr);

    // The sides alternate, so a machine that speeds up or slows down during the runs moves both alike.
    struct Side {
        const char* mode;
        const char* label;
        std::vector<double> times;
    };
    Side sides[] = {{"--child", "program", {}}, {"--baseline-child", "baseline", {}}};
    std::string platform;
    int status = 0;
    for (int i = 0; i < warmup + runs && status == 0; ++i) {
        for (Side& side : sides) {
            RunResult r = runChild(exe, side.mode, env.data(), timeoutMs);
            if (!r.ok) {
                std::fprintf(stderr, "startup_bench: %s run %d: %s\n", side.label, i + 1, r.error.c_str());
                status = 1;
                break;
            }
            platform = r.platform;
            if (i >= warmup)
                side.times.push_back(r.ms);
        }
    }
    ::unlink(odbcIni.c_str());
    ::unlink((std::string(odbcDir) + "/odbcinst.ini").c_str());
    ::rmdir(odbcDir);
    if (status != 0)
        return status;

    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    };
    std::printf("startup_bench: spawn to shown window, platform %s, %d runs a side, alternating (%d warm-up not counted)\n",
                platform.c_str(), runs, warmup);
    std::printf("  %-38s %8s %8s %8s\n", "", "min", "median", "max");
    for (Side& side : sides) {
        std::sort(side.times.begin(), side.times.end());
        std::printf("  %-38s %6.1f ms %6.1f ms %6.1f ms\n",
                    side.label == std::string("program") ? "program (the frame with menu and toolbar)"
                                                         : "baseline (empty Qt Widgets main window)",
                    side.times.front(), median(side.times), side.times.back());
    }
    const double program = median(sides[0].times), baseline = median(sides[1].times);
    std::printf("  baseline / program (higher is better): %.2f\n", baseline / program);
    std::printf("  target  %8.1f ms: median %s\n", kTargetMs, program <= kTargetMs ? "meets it" : "does NOT meet it");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child") == 0)
            return childMain(argc, argv);
        if (std::strcmp(argv[i], "--baseline-child") == 0)
            return baselineChildMain(argc, argv);
    }
    return parentMain(argc, argv);
}
