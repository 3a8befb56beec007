// The tool from its start to its main window and out again, against a minimal Qt Widgets
// program (a main window with a line of text) doing the same: each a process of its own (this program again,
// in a child mode), timed from the spawn to the exit. The child builds the main window as the tool's main()
// does, shows it and quits once the event loop runs.
//
//   kv_start_benchmark [--starts N] [--runs R]
//
// Every run starts each program N times (default 20, 3 runs), taking turns; the table gives the
// medians and the minimum, median and maximum ratio over the runs.

#include "app/ProgramInfo.h"
#include "app/ProgramLogo.h"
#include "app/TForm1.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

int RunChild(bool tool, int argc, char **argv)
{
    QApplication application(argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (tool) {
        QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
        QApplication::setWindowIcon(QIcon(ProgramLogo(64)));
        // No settings file: the defaults, and nothing written beside this program.
        const auto none = std::filesystem::temp_directory_path() / "kv_start_benchmark-none" / "Ostracfg.ini";
        window = std::make_unique<TForm1>(SettingsFiles{none, none});
    } else {
        // The least a program shows: a window with a line of text, so fonts load as for the tool.
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QLabel(QStringLiteral("Hello")));
    }
    window->show();
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return QApplication::exec();
}

// Milliseconds from the spawn to the exit; negative when the child failed.
double TimedStart(const char *mode)
{
    char self[] = "/proc/self/exe";
    std::string child = "--child";
    std::string which = mode;
    char *argv[] = {self, child.data(), which.data(), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    // Qt's notes about the offscreen platform would fill the table's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child")
        return RunChild(std::string(argv[2]) == "tool", argc, argv);
    int starts = 20;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--starts")
            starts = std::max(1, std::stoi(argv[i + 1]));
        else if (option == "--runs")
            runs = std::max(1, std::stoi(argv[i + 1]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<double> tools, minimals, ratios;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> tool, minimal;
        for (int i = 0; i < starts; ++i) {
            tool.push_back(TimedStart("tool"));
            minimal.push_back(TimedStart("minimal"));
            if (tool.back() < 0 || minimal.back() < 0) {
                std::fprintf(stderr, "a start failed\n");
                return 1;
            }
        }
        tools.push_back(Median(tool));
        minimals.push_back(Median(minimal));
        ratios.push_back(tools.back() / minimals.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("| Path | Ours (median) | Anchor | Anchor (median) | Ratio min / median / max | Goal |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::printf(
        "| Tool start to main window, quit | %.1f ms | minimal Qt Widgets program | %.1f ms | %.2f / %.2f / "
        "%.2f | keep (1.03) |\n",
        Median(tools), Median(minimals), ratios.front(), ratios[ratios.size() / 2], ratios.back());
    return 0;
}
