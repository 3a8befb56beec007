/*
 * Carries out the write subcommand, which sets the digital outputs of a module with one word.
 * RunWrite checks the options and the text first, then connects, sends a single request and
 * disconnects. OutputsOf fills the same array of bits from either notation, so 0x00000201 and 0,9
 * give the same word.
 */
#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"

#include "module/WordExchange.h"

#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "platform/Translate.h"

#include <charconv>
#include <iostream>

namespace {

// "0x00000201" as the word itself, anything else as the list of outputs switched on.
std::optional<TBitWord> OutputsOf(const std::string &text)
{
    std::array<bool, BitWordBits> bits{};
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
        std::uint32_t value = 0;
        const char *digits = text.data() + 2;
        const char *last = text.data() + text.size();
        const auto [end, failure] = std::from_chars(digits, last, value, 16);
        // A bare 0x fails in from_chars, and a stray character leaves end short of last. The
        // length test also refuses extra leading zeros, as in 0x000000001.
        if (failure != std::errc{} || end != last || last - digits > 8)
            return std::nullopt;
        for (int k = 0; k < BitWordBits; ++k)
            bits[static_cast<std::size_t>(k)] = ((value >> k) & 1u) != 0;
        return WordOfBits(bits);
    }
    const auto outputs = ParseNumberList(text, 0, BitWordBits - 1);
    if (!outputs)
        return std::nullopt;
    // Outputs that are not listed stay false, so the word asks for them to be off.
    for (const int k : *outputs)
        bits[static_cast<std::size_t>(k)] = true;
    return WordOfBits(bits);
}

} // namespace

int RunWrite(const TArguments &arguments)
{
    // A negative result means go on; zero or more is already the exit code.
    if (const int checked = CheckOptions("write", arguments, ConnectionOptions); checked >= 0)
        return checked;
    const auto &words = arguments.Words;
    if (words.size() != 2 || words[0] != "outputs")
        return UsageError("write", "write needs: outputs WORD");
    const auto outputs = OutputsOf(words[1]);
    if (!outputs)
        return UsageError("write", words[1] + ": a word such as 0x00000201 or outputs such as 0,9 or 0-3,31");
    TConnection connection;
    if (const int connected = ConnectWithArguments("write", arguments, connection);
        connected != ExitCode::Success)
        return connected;
    const TModuleReply reply =
        RequestModule(TargetOf(connection.Data), Command::WriteValue, ValueParameter::DigitalWord, *outputs);
    int result = ExitCode::Success;
    if (reply.ErrorCode != 0)
        result = ReportLinkFailure(reply.ErrorCode,
                                   LinkErrorString(connection.Data.InterfaceKind, reply.ErrorCode));
    else
        std::cout << Translate("kvctl", "Data zapsána") << '\n';
    // Reached after a failed request too, so both outcomes close the connection.
    Disconnect(connection);
    return result;
}
