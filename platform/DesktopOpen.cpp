/*
 * Passes targets to Qt's desktop services; a file path becomes a file URL first, while an address
 * is parsed as it stands.
 */
#include "platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool OpenWithDesktop(const std::filesystem::path &file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

bool OpenAddressWithDesktop(const std::string &address)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}
