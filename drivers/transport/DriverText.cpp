/*
 * Maps driver result codes to Czech text and lays text out in the integer buffer that a caller
 * supplies. The lookup yields UTF-8, the form the buffer writer takes, so the result of one can go
 * straight into the other. They share no changeable state, and neither reports a failure: an
 * unlisted code gets a general text, and an overlong text is cut.
 */
#include "drivers/transport/DriverText.h"

#include "abi/DriverCode.h"
#include "abi/TranslationMark.h"
#include "abi/Windows1250.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int TextEntries = 100;

// The size is written out, so a new entry needs a higher count: too small a count does not
// compile, while too large a one leaves pairs of code 0 with an empty text.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 23> Texts = {{
    {DriverCode::Ok, KV_TRANSLATE_NOOP("DriverText", "V pořádku")},
    {DriverCode::DeviceNotFound, KV_TRANSLATE_NOOP("DriverText", "Zařízení rozhraní nenalezeno")},
    {DriverCode::DeviceNotOpenable, KV_TRANSLATE_NOOP("DriverText", "Zařízení rozhraní nelze otevřít")},
    {DriverCode::DeviceBusy, KV_TRANSLATE_NOOP("DriverText", "Zařízení rozhraní používá jiný program")},
    {DriverCode::Timeout, KV_TRANSLATE_NOOP("DriverText", "Modul neodpovídá")},
    {DriverCode::ChecksumError, KV_TRANSLATE_NOOP("DriverText", "Chyba kontrolního součtu odpovědi")},
    {DriverCode::ReplyMismatch, KV_TRANSLATE_NOOP("DriverText", "Odpověď nepatří k dotazu")},
    {DriverCode::DeviceGone, KV_TRANSLATE_NOOP("DriverText", "Spojení se zařízením bylo přerušeno")},
    {DriverCode::InvalidParameter, KV_TRANSLATE_NOOP("DriverText", "Neplatný parametr")},
    {DriverCode::UnsupportedSpeed, KV_TRANSLATE_NOOP("DriverText", "Nepodporovaná komunikační rychlost")},
    {DriverCode::InvalidHandle, KV_TRANSLATE_NOOP("DriverText", "Neplatné spojení nebo nedostupná funkce")},
    {DriverCode::TooManyLinks, KV_TRANSLATE_NOOP("DriverText", "Příliš mnoho otevřených spojení")},
    {DriverCode::WriteFailed, KV_TRANSLATE_NOOP("DriverText", "Chyba zápisu do zařízení")},
    {DriverCode::ReadFailed, KV_TRANSLATE_NOOP("DriverText", "Chyba čtení ze zařízení")},
    {DriverCode::PortSetupFailed, KV_TRANSLATE_NOOP("DriverText", "Chyba nastavení sériového portu")},
    {DriverCode::InvalidIpAddress, KV_TRANSLATE_NOOP("DriverText", "Neplatná IP adresa")},
    {DriverCode::NetworkError, KV_TRANSLATE_NOOP("DriverText", "Chyba síťové komunikace")},
    {DriverCode::UnknownCommand, KV_TRANSLATE_NOOP("DriverText", "Modul nezná příkaz")},
    {DriverCode::ParameterRefused, KV_TRANSLATE_NOOP("DriverText", "Modul odmítl parametr příkazu")},
    {DriverCode::ModuleFailure, KV_TRANSLATE_NOOP("DriverText", "Modul hlásí chybu")},
    {DriverCode::NotSerialPort, KV_TRANSLATE_NOOP("DriverText", "Zařízení není sériový port")},
    {DriverCode::ModuleBusy, KV_TRANSLATE_NOOP("DriverText", "Modul je zaneprázdněn")},
    {DriverCode::DeviceMapUnusable, KV_TRANSLATE_NOOP("DriverText", "Neplatný soubor kvdevices.conf")},
}};

} // namespace

// Scans the table in order, so the first entry with the code wins.
std::string_view DriverCodeText(std::int32_t code)
{
    const auto found =
        std::find_if(Texts.begin(), Texts.end(), [code](const auto &entry) { return entry.first == code; });
    return found != Texts.end() ? found->second : KV_TRANSLATE_NOOP("DriverText", "Neznámý chybový kód");
}

// The buffer must be non-null with room for at least 100 entries; those beyond are left untouched.
void WriteTextBuffer(std::string_view utf8, std::int32_t *text)
{
    // Clearing comes before the copy, so nothing of an earlier, longer text remains behind a
    // shorter one.
    std::fill(text, text + TextEntries, 0);
    const std::string codes = Utf8ToWindows1250(utf8);
    // Cutting after the conversion counts characters, not UTF-8 bytes: 120 codes give min(120, 99)
    // = 99, so the last write is to entry 99.
    const std::size_t length = std::min<std::size_t>(codes.size(), TextEntries - 1);
    for (std::size_t i = 0; i < length; ++i)
        text[i + 1] = static_cast<unsigned char>(codes[i]);
}
