/*
 * Turns one text line into a change on a module of the bus and a one-line answer. The line is cut
 * into words, an optional module prefix is taken off, and the rest is carried out on the first
 * matching module, inside the callback given to WithModule. Numbers are parsed and checked before
 * a setter is called, so a refused request changes nothing. Successful answers are read back from
 * the module after the change instead of being echoed from the request.
 */
#include "sim/ControlCommand.h"

#include "sim/NumberText.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace kvsim {

namespace {

// Far beyond any range, so that a typing error is refused rather than saturating the converter.
constexpr double LargestSource = 1000.0;

// The words are views into line and are valid only while its characters are. A run of blanks
// separates like a single one, and a blank line gives no words.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        // After the last word find_first_of gives npos, which min brings down to the length of the
        // line.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// "9.5" or "9,5", as a technician may type it in either language.
std::optional<double> ParseSource(std::string_view text)
{
    std::string pointed(text);
    for (char &c : pointed) {
        if (c == ',')
            c = '.';
    }
    const auto value = ParseReal(pointed);
    // A NaN would pass the comparison with LargestSource, hence the separate isfinite test. 1000
    // itself is still accepted.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > LargestSource)
        return std::nullopt;
    return value;
}

std::string Hex(std::uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(word));
    return text;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Error(const std::string &message)
{
    return "error: " + message;
}

// Reads request[0] unchecked, so the caller must not pass an empty request.
std::string Apply(SimulatedModule &module, const std::vector<std::string_view> &request)
{
    const std::string_view command = request[0];
    if (command == "ain" && (request.size() == 2 || request.size() == 3)) {
        const int inputs = InfoOf(module.Model()).AnalogInputs;
        const auto input = ParseInteger<int>(request[1], 0, inputs - 1);
        if (!input)
            return Error("no input " + std::string(request[1]) + " (0.." + std::to_string(inputs - 1) + ")");
        if (request.size() == 3) {
            const auto value = ParseSource(request[2]);
            if (!value)
                return Error("bad value " + std::string(request[2]) + " (a number within +-1000)");
            module.SetSource(*input, *value);
        }
        // With two words nothing was set, and this same line reports the present value.
        return "ok AIN" + std::to_string(*input) + " " + Number(module.Channel(*input).Source) +
               (module.MeasuresCurrent(*input) ? " mA" : " V");
    }
    if ((command == "din" || command == "status") && request.size() == 2) {
        const auto bits = ParseInteger<std::uint32_t>(request[1], 0, 0xFFFFFFFF);
        if (!bits)
            return Error("bad bit word " + std::string(request[1]));
        if (command == "din") {
            module.SetDigitalInputs(*bits);
            return "ok din " + Hex(module.DigitalInputLevels());
        }
        module.RaiseStatusBits(*bits);
        return "ok status " + Hex(module.StatusRegister());
    }
    return Error("unknown request (ain N [VALUE], din BITS, status BITS)");
}

} // namespace

std::string ApplyControlLine(SimulatedBus &bus, std::string_view line)
{
    std::vector<std::string_view> request = Words(line);
    std::optional<std::uint8_t> address;
    if (!request.empty() && request[0] == "module") {
        address = request.size() > 1 ? ParseInteger<std::uint8_t>(request[1], 0, 255) : std::nullopt;
        if (!address)
            return Error("bad bus address after module");
        // Both words exist here, because a lone "module" has already been refused: "module 5 ain
        // 0" becomes "ain 0".
        request.erase(request.begin(), request.begin() + 2);
    }
    if (request.empty())
        return Error("empty request");
    for (std::size_t index = 0; index < bus.ModuleCount(); ++index) {
        auto reply = bus.WithModule(index, [&](SimulatedModule &module) -> std::optional<std::string> {
            // An empty result means "not this module" and lets the loop go on. Apply gives text
            // even for an error, so the first match ends the search.
            if (address && module.BusAddress() != *address)
                return std::nullopt;
            return Apply(module, request);
        });
        if (reply)
            return *reply;
    }
    return Error("no module at bus address " + std::to_string(address.value_or(0)));
}

} // namespace kvsim
