/*
 * Finds the settings file and moves the connection record to and from it. ChooseSettingsFiles
 * decides on a pair of paths, one to read and one to write, and the overloads without a path take
 * the pair for the running program. Loading overlays the keys onto a record that already holds
 * usable values, so defaults have to be set before it. Saving opens an existing file and changes
 * only the keys of the current interface kind and the common ones, which keeps the rest.
 */
#include "core/Settings.h"

#include "core/InterfaceKinds.h"
#include "platform/ExecutablePath.h"
#include "platform/IniFile.h"

#include <array>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::string_view ConnectionSection = "Připojení";
constexpr std::string_view ComSection = "COMx";
constexpr std::string_view IsaSection = "ISX-310";
constexpr std::string_view LanSection = "LX-3310";
constexpr std::string_view MultiCardSection = "PCX-3314Q";

// "Rozhraní" of a file that never had one; it also marks the file as absent if written literally.
constexpr std::string_view MissingInterfaceText = "jkl";

// The key of a parameter that the settings keep; the IP version is not kept.
bool WriteParameter(IniFile &ini, TKindParameter parameter, const TData &data)
{
    // Parameters without a key return true, so they do not count as a failed write. The sections
    // and keys must match those read in LoadSettings.
    switch (parameter) {
    case TKindParameter::ComPort:
        return ini.WriteInteger(ComSection, "Číslo portu", data.ComPortNumber);
    case TKindParameter::IsaBase:
        return ini.WriteInteger(IsaSection, "Bázová adresa", data.IsaBaseAddress);
    case TKindParameter::IpAddress:
        return ini.WriteString(LanSection, "IP adresa", data.IpAddress);
    case TKindParameter::UdpPort:
        return ini.WriteInteger(LanSection, "UDP port", data.UdpPort);
    case TKindParameter::UdpTimeout:
        return ini.WriteInteger(LanSection, "UDP timeout", static_cast<std::int32_t>(data.UdpTimeout));
    case TKindParameter::Parity:
        return ini.WriteInteger(ConnectionSection, "Parita", data.Parity);
    case TKindParameter::Channel:
        return ini.WriteInteger(MultiCardSection, "Řadič EUART", data.EuartIndex);
    case TKindParameter::None:
    case TKindParameter::IpVersion:
        break;
    }
    return true;
}

bool FileExists(const std::filesystem::path &file)
{
    // The error_code overload does not throw; a path that cannot be examined counts as absent.
    std::error_code error;
    return std::filesystem::exists(file, error);
}

} // namespace

SettingsFiles ChooseSettingsFiles(const std::filesystem::path &executableFolder,
                                  bool executableFolderWritable,
                                  const std::filesystem::path &userConfigFolder)
{
    const auto besideExecutable = executableFolder / SettingsFileName;
    if (executableFolderWritable) {
        return {besideExecutable, besideExecutable};
    }
    const auto userFile = userConfigFolder / SettingsFileName;
    // The default beside the executable is read only while the user has no file. An empty
    // executable folder is excluded because the path would then be a bare name in the working
    // directory. If neither file exists, Load names the user's file, which is still to be created.
    const bool readSystemDefault =
        !executableFolder.empty() && !FileExists(userFile) && FileExists(besideExecutable);
    return {readSystemDefault ? besideExecutable : userFile, userFile};
}

SettingsFiles CurrentSettingsFiles()
{
    const auto executableFolder = ExecutableFolder();
    // The package's folder belongs to the package manager, also for root.
    const bool writable = !executableFolder.empty() && executableFolder != KV_INSTALLED_PROGRAM_FOLDER &&
                          ::access(executableFolder.c_str(), W_OK) == 0;
    // An empty executable folder was marked not writable above, so the choice falls to the user's
    // folder.
    return ChooseSettingsFiles(executableFolder, writable, UserConfigFolder());
}

std::filesystem::path SettingsFilePath()
{
    return CurrentSettingsFiles().Save;
}

std::filesystem::path CalibrationJournalFile(const SettingsFiles &files)
{
    const std::string configured = IniFile(files.Load).ReadString("Kalibrace", "Deník", "");
    // The default lies beside Save, while a configured relative path below is taken from Load, the
    // file that holds the key. The two folders differ while a system-wide default is being read.
    if (configured.empty())
        return files.Save.parent_path() / "Ostracfg-kalibrace.csv";
    const std::filesystem::path journal(configured);
    return journal.is_absolute() ? journal : files.Load.parent_path() / journal;
}

std::string LanguageSetting(const SettingsFiles &files)
{
    return IniFile(files.Load).ReadString("Jazyk", "Jazyk", "");
}

bool LoadSettings(TData *data)
{
    return LoadSettings(data, CurrentSettingsFiles().Load);
}

bool LoadSettings(TData *data, const std::filesystem::path &file)
{
    if (data == nullptr) {
        return false;
    }
    const IniFile ini(file);
    const auto interfaceText = ini.ReadString(ConnectionSection, "Rozhraní", MissingInterfaceText);
    // Checked before the first assignment, so a file without an interface kind leaves the record
    // untouched.
    if (interfaceText == MissingInterfaceText) {
        return false;
    }
    // Every key is read whatever the kind, so the parameters of the other kinds carry over.
    // Integers keep the width of their field.
    data->ModuleAddress =
        static_cast<std::uint8_t>(ini.ReadInteger(ConnectionSection, "Adresa", data->ModuleAddress));
    // The current value is passed as the default through int32 and back, which restores the same
    // 32 bits even above the signed range.
    data->BaudRate = static_cast<std::uint32_t>(
        ini.ReadInteger(ConnectionSection, "Rychlost", static_cast<std::int32_t>(data->BaudRate)));
    data->Parity = static_cast<std::uint8_t>(ini.ReadInteger(ConnectionSection, "Parita", data->Parity));
    data->IsaBaseAddress =
        static_cast<std::uint16_t>(ini.ReadInteger(IsaSection, "Bázová adresa", data->IsaBaseAddress));
    data->ComPortNumber =
        static_cast<std::uint8_t>(ini.ReadInteger(ComSection, "Číslo portu", data->ComPortNumber));
    data->IpAddress = ini.ReadString(LanSection, "IP adresa", data->IpAddress);
    data->UdpPort = ini.ReadInteger(LanSection, "UDP port", data->UdpPort);
    data->UdpTimeout = static_cast<std::uint32_t>(
        ini.ReadInteger(LanSection, "UDP timeout", static_cast<std::int32_t>(data->UdpTimeout)));
    data->EuartIndex = ini.ReadInteger(MultiCardSection, "Řadič EUART", data->EuartIndex);

    // The comparison is exact, with no case folding. A text that matches no kind leaves
    // InterfaceKind as it was, and the load still succeeds with the other keys taken over.
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
        if (interfaceText == InterfaceKindDescription(kind)->SettingsText) {
            data->InterfaceKind = static_cast<std::uint8_t>(kind);
            break;
        }
    }
    // The IP version has no key in the file, so only the record's own value is checked: 6 stays,
    // and anything else, such as 0, becomes 4.
    if (data->IpVersion != 6) {
        data->IpVersion = 4;
    }
    return true;
}

bool SaveSettings(const TData *data)
{
    return SaveSettings(data, CurrentSettingsFiles());
}

bool SaveSettings(const TData *data, const std::filesystem::path &file)
{
    // One file in both roles: it is the base for the changes and the target.
    return SaveSettings(data, SettingsFiles{file, file});
}

bool SaveSettings(const TData *data, const SettingsFiles &files)
{
    if (data == nullptr) {
        return false;
    }
    // A user's configuration folder may not exist before the first save. The error is not examined
    // here; the outcome is left to SaveAs.
    if (files.Save.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(files.Save.parent_path(), error);
    }
    // The base is chosen before anything is written: the user's file once it exists, otherwise the
    // default being read.
    IniFile ini(FileExists(files.Save) ? files.Save : files.Load);
    // A kind outside the table, such as 9, is saved as the COM port. This also keeps the pointer
    // dereferenced below from being null.
    const std::uint8_t kind =
        data->InterfaceKind < InterfaceKindCount ? data->InterfaceKind : std::uint8_t{ikComPort};
    const TInterfaceKindDescription &description = *InterfaceKindDescription(kind);
    bool written = ini.WriteString(ConnectionSection, "Rozhraní", description.SettingsText);
    // The write stands to the left of && written, so a failure does not skip the remaining keys
    // but is still remembered. For the LAN kind this writes the address, port and timeout, and the
    // IP version passes without a key.
    for (const TKindParameter parameter : description.Rows)
        written = WriteParameter(ini, parameter, *data) && written;
    written = ini.WriteInteger(ConnectionSection, "Adresa", data->ModuleAddress) && written;
    written =
        ini.WriteInteger(ConnectionSection, "Rychlost", static_cast<std::int32_t>(data->BaudRate)) && written;
    // SaveAs comes first for the same reason: the file is saved even if one key failed, and the
    // result is then false.
    return ini.SaveAs(files.Save) && written;
}

std::string_view InterfaceKindText(std::uint8_t kind)
{
    const auto *description = InterfaceKindDescription(kind);
    return description != nullptr ? description->SettingsText : std::string_view{};
}
