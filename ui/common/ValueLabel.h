#pragma once

#include <QLabel>
#include <QString>

// Makes a label that shows a live value readable by assistive technology: a label's name is its
// own text, and changes are announced, only while no name is set; so the value stays the name
// and the caption it belongs to goes into the description.
inline void ShowsValueOf(QLabel *value, const QString &caption)
{
    value->setAccessibleName(QString());
    value->setAccessibleDescription(caption);
}
