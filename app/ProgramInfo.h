#pragma once

// KV_PROGRAM_VERSION comes from the project's version in the build files, its one place.
inline constexpr const char *ApplicationTitle = "Ostracfg/230/232/430/432";
inline constexpr const char *MainWindowCaption = " KV-230/232/430/432  (v." KV_PROGRAM_VERSION ")  -  nastavení modulu";
inline constexpr const char *ProgramVersion = KV_PROGRAM_VERSION;
inline constexpr const char *HelpFileName = "Ostracfg.chm";
inline constexpr const char *MakerWebAddress = "https://kvconf.example/";
