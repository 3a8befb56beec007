#pragma once

#include "abi/TranslationMark.h"

#include "core/TData.h"

// What a window says when it has no link to talk through.
inline constexpr const char *MissingLinkText =
    KV_TRANSLATE_NOOP("LinkReady", " Připojení k modulu není inicializováno.");

// A dialog may talk to the module only through an initialised link.
inline bool LinkReady(const TData *data)
{
    return data != nullptr && data->Connected && data->LinkHandle != 0;
}
