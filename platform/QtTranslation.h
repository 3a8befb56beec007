#pragma once

#include "platform/UserLanguage.h"

// Puts the program's texts into `language`: Qt's tr() of the windows (once the application
// object exists) and Translate() of the plain layers. Czech is the source and needs nothing.
void UseLanguage(TUserLanguage language);
