// The tool from its start to its main window and out again, against two Qt Widgets programs
// doing the same: a minimal one (a main window with a line of text), and one whose main window
// has what the tool's has (a menu bar with as many menus and commands, a status bar with as many
// panels) and none of its logic. Each is a process of its own (this program again, in a child
// mode), timed from the spawn to the exit. The child builds the main window as the tool's main()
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
#include <QMenuBar>
#include <QStatusBar>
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

enum class TChild { Tool, Minimal, SameWidgets };

// The tool's main window without the tool: its menus, commands and status panels, with
// placeholder texts and nothing behind them.
std::unique_ptr<QMainWindow> SameWidgetsWindow()
{
    constexpr int MenuCommands[] = {4, 4, 2}; // settings, live values, help
    constexpr int TopLevelCommands = 2;       // connection, quit
    constexpr int StatusPanels = 5;
    auto window = std::make_unique<QMainWindow>();
    QMenuBar *bar = window->menuBar();
    for (int i = 0; i < TopLevelCommands; ++i)
        bar->addAction(QStringLiteral("&Command %1").arg(i));
    for (const int commands : MenuCommands) {
        QMenu *menu = bar->addMenu(QStringLiteral("&Menu"));
        for (int i = 0; i < commands; ++i)
            menu->addAction(QStringLiteral("Command %1").arg(i));
    }
    for (int i = 0; i < StatusPanels; ++i) {
        auto *panel = new QLabel(QStringLiteral(" Panel"), window->statusBar());
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        window->statusBar()->addWidget(panel);
    }
    window->setCentralWidget(new QLabel(QStringLiteral("Hello")));
    return window;
}

int RunChild(TChild child, int argc, char **argv)
{
    QApplication application(argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (child == TChild::SameWidgets) {
        window = SameWidgetsWindow();
    } else if (child == TChild::Tool) {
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
    if (argc == 3 && std::string(argv[1]) == "--child") {
        const std::string mode = argv[2];
        return RunChild(mode == "tool"      ? TChild::Tool
                        : mode == "widgets" ? TChild::SameWidgets
                                            : TChild::Minimal,
                        argc, argv);
    }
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
    struct Anchor {
        const char *Mode;
        const char *Name;
        const char *Goal;
        std::vector<double> Medians, Ratios;
    };
    std::vector<Anchor> anchors{{"minimal", "minimal Qt Widgets program", "keep (1.03)", {}, {}},
                                {"widgets", "Qt Widgets program with the same menus, commands and status panels",
                                 "<= 1.03", {}, {}}};
    std::vector<double> tools;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> tool;
        std::vector<std::vector<double>> anchorStarts(anchors.size());
        for (int i = 0; i < starts; ++i) {
            tool.push_back(TimedStart("tool"));
            bool failed = tool.back() < 0;
            for (std::size_t a = 0; a < anchors.size(); ++a) {
                anchorStarts[a].push_back(TimedStart(anchors[a].Mode));
                failed = failed || anchorStarts[a].back() < 0;
            }
            if (failed) {
                std::fprintf(stderr, "a start failed\n");
                return 1;
            }
        }
        tools.push_back(Median(tool));
        for (std::size_t a = 0; a < anchors.size(); ++a) {
            anchors[a].Medians.push_back(Median(anchorStarts[a]));
            anchors[a].Ratios.push_back(tools.back() / anchors[a].Medians.back());
        }
    }
    std::printf("| Path | Ours (median) | Anchor | Anchor (median) | Ratio min / median / max | Goal |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (Anchor &anchor : anchors) {
        std::sort(anchor.Ratios.begin(), anchor.Ratios.end());
        std::printf("| Tool start to main window, quit | %.1f ms | %s | %.1f ms | %.2f / %.2f / %.2f | %s |\n",
                    Median(tools), anchor.Name, Median(anchor.Medians), anchor.Ratios.front(),
                    anchor.Ratios[anchor.Ratios.size() / 2], anchor.Ratios.back(), anchor.Goal);
    }
    return 0;
}
