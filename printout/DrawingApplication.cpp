/*
 * Lends drawing code a Qt application; argc and argv are static because Qt keeps referring to them
 * afterwards.
 */
#include "printout/DrawingApplication.h"

std::unique_ptr<QGuiApplication> ApplicationForDrawing()
{
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argc = 3;
    static char program[] = "kvctl", option[] = "-platform", platform[] = "offscreen";
    static char *argv[] = {program, option, platform, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}
