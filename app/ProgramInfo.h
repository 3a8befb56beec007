#pragma once

inline constexpr const char *ApplicationTitle = "Ostracfg/230/232/430/432";
inline constexpr const char *MainWindowCaption = " KV-230/232/430/432  (v.1.22)  -  nastavení modulu";
inline constexpr const char *ProgramVersion = "1.22";
inline constexpr const char *HelpFileName = "Ostracfg.chm";
inline constexpr const char *MakerWebAddress = "https://kvconf.example/";
