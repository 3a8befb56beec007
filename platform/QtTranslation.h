#pragma once

#include "platform/UserLanguage.h"

// Puts the program's texts into `language`: Qt's tr() of the windows (once the application
// object exists) and Translate() of the plain layers. Czech is the source of the program's own
// texts; in Czech, Qt's own texts (file dialogs, standard buttons) take Qt's Czech translation.
// May be called again to change the language.
void UseLanguage(TUserLanguage language);
