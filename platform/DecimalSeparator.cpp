/*
 * Gives the character that number texts use, preferring a value set by SetDecimalSeparator over
 * the system locale.
 */
#include "platform/DecimalSeparator.h"

#include <QLocale>

namespace {
std::optional<char> Fixed;
}

char DecimalSeparator()
{
    if (Fixed)
        return *Fixed;
    const QString separator = QLocale::system().decimalPoint();
    // A separator that is not one ASCII character falls back to a point.
    return separator.size() == 1 && separator[0].unicode() < 0x80 ? separator[0].toLatin1() : '.';
}

void SetDecimalSeparator(std::optional<char> separator)
{
    Fixed = separator;
}
