#include "link/LinkErrorString.h"

#include "link/LinkBinding.h"
#include "link/TextBuffer.h"
#include "platform/Translate.h"

#include <string_view>

std::string LinkErrorString(std::uint8_t kind, std::int32_t code)
{
    TTextBuffer text{};
    LinkErrorText(kind, code, text);
    // The drivers' texts are Czech; they are looked up as they came, so that what a driver
    // returns stays as it is and a text the translation does not know is shown unchanged.
    const std::string shown = TextFromBuffer(text);
    for (const std::string_view prefix : {LibraryNotLoadableText, LibraryIncompleteText})
        if (shown.starts_with(prefix))
            return Translate("DriverText", prefix.data()) + shown.substr(prefix.size());
    return Translate("DriverText", shown);
}
