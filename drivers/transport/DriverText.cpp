/*
 * Looks up the Czech text of a result code and lays text out in the integer buffer that the
 * calling program reads. The texts are kept as UTF-8 and converted to Windows-1250 only when the
 * buffer is written.
 */
#include "drivers/transport/DriverText.h"

#include "abi/DriverCode.h"
#include "abi/Windows1250.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Includes the zero in entry 0, which leaves room for 99 characters.
constexpr int TextEntries = 100;

// The size is spelled out, so a new code needs the count raised with it.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 23> Texts = {{
    {DriverCode::Ok, "V pořádku"},
    {DriverCode::DeviceNotFound, "Zařízení rozhraní nenalezeno"},
    {DriverCode::DeviceNotOpenable, "Zařízení rozhraní nelze otevřít"},
    {DriverCode::DeviceBusy, "Zařízení rozhraní používá jiný program"},
    {DriverCode::Timeout, "Modul neodpovídá"},
    {DriverCode::ChecksumError, "Chyba kontrolního součtu odpovědi"},
    {DriverCode::ReplyMismatch, "Odpověď nepatří k dotazu"},
    {DriverCode::DeviceGone, "Spojení se zařízením bylo přerušeno"},
    {DriverCode::InvalidParameter, "Neplatný parametr"},
    {DriverCode::UnsupportedSpeed, "Nepodporovaná komunikační rychlost"},
    {DriverCode::InvalidHandle, "Neplatné spojení nebo nedostupná funkce"},
    {DriverCode::TooManyLinks, "Příliš mnoho otevřených spojení"},
    {DriverCode::WriteFailed, "Chyba zápisu do zařízení"},
    {DriverCode::ReadFailed, "Chyba čtení ze zařízení"},
    {DriverCode::PortSetupFailed, "Chyba nastavení sériového portu"},
    {DriverCode::InvalidIpAddress, "Neplatná IP adresa"},
    {DriverCode::NetworkError, "Chyba síťové komunikace"},
    {DriverCode::UnknownCommand, "Modul nezná příkaz"},
    {DriverCode::ParameterRefused, "Modul odmítl parametr příkazu"},
    {DriverCode::ModuleFailure, "Modul hlásí chybu"},
    {DriverCode::NotSerialPort, "Zařízení není sériový port"},
    {DriverCode::ModuleBusy, "Modul je zaneprázdněn"},
    {DriverCode::DeviceMapUnusable, "Neplatný soubor kvdevices.conf"},
}};

} // namespace

std::string_view DriverCodeText(std::int32_t code)
{
    const auto found =
        std::find_if(Texts.begin(), Texts.end(), [code](const auto &entry) { return entry.first == code; });
    // Both results view string literals, so they stay valid after the call.
    return found != Texts.end() ? found->second : "Neznámý chybový kód";
}

void WriteTextBuffer(std::string_view utf8, std::int32_t *text)
{
    // Clearing every entry first leaves nothing of a longer earlier text behind the new one.
    std::fill(text, text + TextEntries, 0);
    const std::string codes = Utf8ToWindows1250(utf8);
    // The limit counts converted codes, not UTF-8 bytes: "V pořádku" is 11 bytes in UTF-8 but
    // fills 9 entries, 1 to 9.
    const std::size_t length = std::min<std::size_t>(codes.size(), TextEntries - 1);
    // Going through unsigned char keeps codes above 127 positive: ř becomes 248, not -8.
    for (std::size_t i = 0; i < length; ++i)
        text[i + 1] = static_cast<unsigned char>(codes[i]);
}
