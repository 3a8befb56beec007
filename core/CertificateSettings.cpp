/*
 * Keeps the certificate's texts in the settings file. Reading and saving both pick their source
 * through FileToBuildOn, so a tag saved to the user's own file is the one read next.
 */
#include "core/CertificateSettings.h"

#include "platform/IniFile.h"

#include <system_error>

namespace {

std::string TagKey(std::uint8_t moduleAddress)
{
    return "Označení " + std::to_string(moduleAddress);
}

// A first save to the user's own file starts from the default one, as SaveSettings does.
std::filesystem::path FileToBuildOn(const SettingsFiles &files)
{
    // With the error_code overload a failed lookup counts as no file and selects Load instead of
    // throwing.
    std::error_code ignored;
    return std::filesystem::exists(files.Save, ignored) ? files.Save : files.Load;
}

} // namespace

std::string ModuleTagOf(const SettingsFiles &files, std::uint8_t moduleAddress)
{
    return IniFile(FileToBuildOn(files)).ReadString(CertificateSection, TagKey(moduleAddress), "");
}

bool SaveModuleTag(const SettingsFiles &files, std::uint8_t moduleAddress, const std::string &tag)
{
    IniFile ini(FileToBuildOn(files));
    // The chain stops at an unreadable file, before SaveAs could replace it.
    return ini.IsReadable() && ini.WriteString(CertificateSection, TagKey(moduleAddress), tag) &&
           ini.SaveAs(files.Save);
}

std::string CertificateSetting(const SettingsFiles &files, const std::string &key)
{
    return IniFile(FileToBuildOn(files)).ReadString(CertificateSection, key, "");
}
