#include "Commands.h"
#include "ExitCode.h"

#include "core/Settings.h"
#include "platform/QtTranslation.h"

#include <clocale>
#include <csignal>
#include <iostream>
#include <map>

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // Where neither the settings nor the locale names a language (C.UTF-8), the language of the
    // help, so that one run speaks one language.
    UseLanguage(ChooseLanguage(LanguageSetting(CurrentSettingsFiles()), TUserLanguage::English));
    // A file grown to the size limit then fails its write with EFBIG, which the writer takes
    // back to its last whole line, instead of ending the program in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << "kvctl " KV_PROGRAM_VERSION "\n";
        return ExitCode::Success;
    }
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        const char *text = HelpText(words.size() > 1 ? words[1] : "");
        if (text == nullptr)
            return UsageError("", "no subcommand " + words[1]);
        // Without a subcommand the usage is an error message: a script sees it on standard error.
        (words.empty() ? std::cerr : std::cout) << text;
        return words.empty() ? ExitCode::UsageError : ExitCode::Success;
    }
    std::string error;
    const auto arguments = ParseArguments({words.begin() + 1, words.end()}, error);
    if (!arguments)
        return UsageError(words[0], error);
    const std::map<std::string, int (*)(const TArguments &)> commands{
        {"identify", RunIdentify}, {"scan", RunScan},           {"config", RunConfig},  {"read", RunRead},
        {"write", RunWrite},       {"calibrate", RunCalibrate}, {"journal", RunJournal}};
    const auto command = commands.find(words[0]);
    if (command == commands.end())
        return UsageError("", "unknown subcommand " + words[0]);
    return command->second(*arguments);
}
