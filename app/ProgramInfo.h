#pragma once

#include <QtGlobal>

// KV_PROGRAM_VERSION comes from the project's version in the build files, its one place.
inline constexpr const char *ApplicationTitle = "Ostracfg/230/232/430/432";
// %1 is the program version.
inline constexpr const char *MainWindowCaption =
    QT_TRANSLATE_NOOP("TForm1", " KV-230/232/430/432  (v.%1)  -  nastavení modulu");
inline constexpr const char *ProgramVersion = KV_PROGRAM_VERSION;
inline constexpr const char *HelpFileName = "Ostracfg.chm";
inline constexpr const char *MakerWebAddress = "https://kvconf.example/";
