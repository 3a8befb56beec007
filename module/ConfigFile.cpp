#include "module/ConfigFile.h"

#include "link/ModuleCatalogue.h"
#include "module/ConfigSteps.h"
#include "module/ModelRules.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"

#include <charconv>
#include <cstddef>
#include <cstdio>

namespace {

constexpr const char *ModuleSection = "Module";
constexpr const char *SettingsSection = "Block 0";
constexpr const char *Missing = "\x01";

// One key of [Block 0]: a byte, or a 32-bit mask kept least significant byte first.
struct TField {
    std::string Key;
    std::size_t Offset;
    bool Mask;
    int Maximum; // of a byte
};

std::vector<TField> Fields()
{
    std::vector<TField> fields{{"Address", offsetof(TModuleConfig, Address), false, 255},
                               {"BaudCode", offsetof(TModuleConfig, BaudCode), false, SpeedCodeCount - 1}};
    for (int input = 0; input < AnalogInputCount; ++input)
        fields.push_back({"AinRange" + std::to_string(input),
                          offsetof(TModuleConfig, AinRange) + static_cast<std::size_t>(input), false,
                          RangeCode::Count - 1});
    fields.push_back({"DoutInitial", offsetof(TModuleConfig, DoutInitial), true, 0});
    fields.push_back({"DinNegation", offsetof(TModuleConfig, DinNegation), true, 0});
    fields.push_back({"DoutNegation", offsetof(TModuleConfig, DoutNegation), true, 0});
    return fields;
}

std::uint8_t *Bytes(TModuleConfig &config)
{
    return reinterpret_cast<std::uint8_t *>(&config);
}

const std::uint8_t *Bytes(const TModuleConfig &config)
{
    return reinterpret_cast<const std::uint8_t *>(&config);
}

std::string MaskText(const std::uint8_t *bytes)
{
    const std::uint32_t mask =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", mask);
    return text;
}

std::optional<std::uint32_t> ParseMask(const std::string &text)
{
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint32_t mask = 0;
    const auto [end, failure] = std::from_chars(text.data() + 2, text.data() + text.size(), mask, 16);
    if (failure != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return mask;
}

} // namespace

std::vector<TConfigStep> KnownSettingsSteps()
{
    std::vector<TConfigStep> steps = AddressAndSpeedSteps();
    for (const auto &group : {AnalogRangeSteps(), DigitalConfigSteps()})
        steps.insert(steps.end(), group.begin(), group.end());
    return steps;
}

std::string StepFieldName(const TConfigStep &step)
{
    for (const TField &field : Fields()) {
        if (field.Mask && step.RecordOffset >= field.Offset && step.RecordOffset < field.Offset + 4)
            return field.Key + " byte " + std::to_string(step.RecordOffset - field.Offset);
        if (!field.Mask && step.RecordOffset == field.Offset)
            return field.Key;
    }
    return "byte " + std::to_string(step.MemoryAddress);
}

bool SaveConfigFile(const std::filesystem::path &file, const TConfigFile &content, std::string &error)
{
    // A fresh document: nothing of an older file at that place is kept.
    IniFile ini{std::filesystem::path{}};
    bool written = ini.WriteString(ModuleSection, "Name", content.ModuleName) &&
                   ini.WriteString(ModuleSection, "Model", ModelOf(content.ModuleName)) &&
                   ini.WriteString(ModuleSection, "Date", content.Date);
    const std::uint8_t *bytes = Bytes(content.Config);
    for (const TField &field : Fields()) {
        const std::uint8_t *at = bytes + field.Offset;
        written = written && (field.Mask ? ini.WriteString(SettingsSection, field.Key, MaskText(at))
                                         : ini.WriteInteger(SettingsSection, field.Key, *at));
    }
    if (!written || !ini.SaveAs(file)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

std::optional<TConfigFile> LoadConfigFile(const std::filesystem::path &file, std::string &error)
{
    std::error_code failure;
    if (!std::filesystem::is_regular_file(file, failure)) {
        error = file.string() + ": no such file";
        return std::nullopt;
    }
    const IniFile ini(file);
    if (!ini.IsReadable()) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    TConfigFile content;
    content.ModuleName = ini.ReadString(ModuleSection, "Name", Missing);
    content.Date = ini.ReadString(ModuleSection, "Date", "");
    if (content.ModuleName == Missing || content.ModuleName.empty()) {
        error = file.string() + ": [Module] Name is missing";
        return std::nullopt;
    }
    content.Config = DefaultModuleConfig();
    std::uint8_t *bytes = Bytes(content.Config);
    for (const TField &field : Fields()) {
        const std::string text = ini.ReadString(SettingsSection, field.Key, Missing);
        if (text == Missing) {
            error = file.string() + ": [Block 0] " + field.Key + " is missing";
            return std::nullopt;
        }
        if (field.Mask) {
            const auto mask = ParseMask(text);
            if (!mask) {
                error = file.string() + ": " + field.Key + " = " + text + " is not a mask such as 0x0000FFFF";
                return std::nullopt;
            }
            for (int byte = 0; byte < 4; ++byte)
                bytes[field.Offset + static_cast<std::size_t>(byte)] =
                    static_cast<std::uint8_t>(*mask >> (8 * byte));
            continue;
        }
        const auto value = ParseInteger(text);
        if (!value || *value < 0 || *value > field.Maximum) {
            error = file.string() + ": " + field.Key + " = " + text + " is not a number 0.." +
                    std::to_string(field.Maximum);
            return std::nullopt;
        }
        bytes[field.Offset] = static_cast<std::uint8_t>(*value);
    }
    return content;
}

std::vector<TConfigStep> DifferingSteps(const TModuleConfig &from, const TModuleConfig &to)
{
    std::vector<TConfigStep> steps;
    for (const TConfigStep &step : KnownSettingsSteps()) {
        if (RecordByte(from, step) != RecordByte(to, step))
            steps.push_back(step);
    }
    return steps;
}
