#pragma once

#include <QPixmap>

// The program's logo, drawn rather than shipped as a file so it scales to any size.
QPixmap ProgramLogo(int size);
