/*
 * Shows the serial devices found in the system and writes the selected one into the mapping file
 * under the given key. Refresh fills both Devices_ and the visible list in the same order, and
 * BindButtonClick turns the current row back into a device through that order. The dialog is
 * accepted only once the mapping has been written; a failed write leaves it open with an
 * explanation, so the user can pick another device or edit the file by hand.
 */
#include "ui/connection/TDevicePicker.h"

#include "devices/DeviceMap.h"
#include "module/DeviceAccessText.h"
#include "platform/DeviceMapWriter.h"
#include "ui/common/WidgetNaming.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The index of the access column, counted from 0; it has to match the order of the header labels
// and of the texts in Refresh.
constexpr int AccessColumn = 5;

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

// Turns a failed write into a message that says what stands in the way. When the path itself
// cannot be kept in the file, for a line break or outer blanks, the message adds the device node
// as a name to enter by hand.
QString BindFailureText(TBindResult result, const TSerialDevice &device, const std::string &key,
                        const std::filesystem::path &map)
{
    const QString file = Text(map.string());
    // Quoted, so that a blank at either end shows.
    const QString name = QStringLiteral("„%1“").arg(Text(device.Path));
    const QString byNode =
        QCoreApplication::translate("TDevicePicker", " Zapište do něj ručně místo názvu uzel zařízení %1.")
            .arg(Text(device.Device));
    switch (result) {
    case TBindResult::PathEmpty:
        return QCoreApplication::translate("TDevicePicker",
                                           "Zařízení nemá cestu, kterou by šlo zapsat do souboru %1.")
            .arg(file);
    case TBindResult::PathHasLineBreak:
        // Both texts go into a single arg call: chained calls would treat a "%2" inside a device
        // name as a place to fill.
        return QCoreApplication::translate(
                   "TDevicePicker",
                   "Název zařízení %1 obsahuje konec řádku, proto jej nelze zapsat do souboru %2, "
                   "kde každý řádek nese jedno přiřazení.")
                   .arg(name, file) +
               byNode;
    case TBindResult::PathHasOuterBlanks:
        return QCoreApplication::translate(
                   "TDevicePicker",
                   "Název zařízení %1 začíná nebo končí mezerou či tabulátorem, které soubor %2 "
                   "nezachová.")
                   .arg(name, file) +
               byNode;
    case TBindResult::KeyNotWritable:
        return QCoreApplication::translate("TDevicePicker", "Klíč %1 nelze zapsat do souboru %2.")
            .arg(Text(key), file);
    case TBindResult::FileUnusable:
        return QCoreApplication::translate(
                   "TDevicePicker", "%1 není obyčejný soubor do %2 KiB; přiřazení do něj nelze zapsat.")
            .arg(file)
            .arg(MaxDeviceMapSize / 1024);
    // The general message follows the switch. Bound is listed only to complete the switch, as the
    // caller asks for a text only after a failure.
    case TBindResult::FileNotWritable:
    case TBindResult::Bound:
        break;
    }
    return QCoreApplication::translate("TDevicePicker", "Soubor %1 nelze zapsat.").arg(file);
}

} // namespace

TDevicePicker::TDevicePicker(const std::string &key, const std::string &currentPath,
                             std::filesystem::path mapFile, TDeviceTree tree, QWidget *parent,
                             TUserIdentity user)
    : QDialog(parent), Key(key), MapFile(std::move(mapFile)), Tree(std::move(tree)), User(std::move(user))
{
    setObjectName(QStringLiteral("DevicePicker"));
    setWindowTitle(tr(" Výběr sériového zařízení pro %1").arg(Text(Key)));

    CurrentLabel = Named(new QLabel(this), "CurrentLabel");
    CurrentLabel->setTextFormat(Qt::PlainText);
    CurrentLabel->setText(tr("%1 nyní používá: %2\nZápis do: %3")
                              .arg(Text(Key),
                                   currentPath.empty() ? tr("(žádné zařízení)") : Text(currentPath),
                                   Text(MapFile.string())));

    auto *listLabel = new QLabel(tr("Sériová zařízení v systému"), this);
    DeviceList = Named(new QTreeWidget(this), "DeviceList");
    DeviceList->setHeaderLabels({tr("Zařízení"), tr("Výrobce"), QStringLiteral("Model"), tr("Sériové číslo"),
                                 tr("Uzel"), tr("Přístup")});
    DeviceList->setRootIsDecorated(false);
    DeviceList->setAllColumnsShowFocus(true);
    DeviceList->setMinimumSize(900, 220);
    // The access column shows whole; a long by-id name gives way, elided in the middle (its
    // start and its port number both tell), and shows whole in its tooltip.
    DeviceList->setTextElideMode(Qt::ElideMiddle);
    DeviceList->header()->setStretchLastSection(false);
    DeviceList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DeviceList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    listLabel->setBuddy(DeviceList);

    StatusLabel = Named(new QLabel(this), "StatusLabel");
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);

    RefreshButton = Named(new QPushButton(tr("Obnovit"), this), "RefreshButton");
    BindButton = Named(new QPushButton(tr("Přiřadit"), this), "BindButton");
    CancelButton = Named(new QPushButton(tr("Zrušit"), this), "CancelButton");
    BindButton->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RefreshButton);
    buttons->addStretch();
    buttons->addWidget(BindButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CurrentLabel);
    layout->addWidget(listLabel);
    layout->addWidget(DeviceList);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);

    connect(RefreshButton, &QPushButton::clicked, this, &TDevicePicker::Refresh);
    connect(BindButton, &QPushButton::clicked, this, &TDevicePicker::BindButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Follows the current row, so the button is enabled only while there is something to bind.
    connect(DeviceList, &QTreeWidget::currentItemChanged, this,
            [this] { BindButton->setEnabled(DeviceList->currentItem() != nullptr); });
    connect(DeviceList, &QTreeWidget::itemDoubleClicked, this, &TDevicePicker::BindButtonClick);
    // The list must be filled before the width is worked out, because the width is measured from
    // the rows.
    Refresh();
    OpenWideEnoughForTheNames();
}

// Adds up the widest text of each column, header included, and widens the dialog by what the
// list's minimum width lacks. If the columns want 1200 and the minimum is 900, the extra is 300: a
// size hint of 920 becomes 1220. On a screen with 1280 usable pixels the limit is 1152, so the
// dialog opens at 1152.
void TDevicePicker::OpenWideEnoughForTheNames()
{
    const QFontMetrics metrics = DeviceList->fontMetrics();
    // A cell's margins, roughly: the width asked for need not be exact.
    const int padding = 2 * metrics.averageCharWidth();
    int wanted = 2 * DeviceList->frameWidth();
    for (int column = 0; column < DeviceList->columnCount(); ++column) {
        int widest = DeviceList->header()->sectionSizeHint(column);
        for (int row = 0; row < DeviceList->topLevelItemCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(DeviceList->topLevelItem(row)->text(column)) +
                                          padding);
        wanted += widest;
    }
    const int extra = wanted - DeviceList->minimumWidth();
    if (extra <= 0)
        return;
    // Up to most of the screen; beyond that the names give way.
    const QScreen *shown = screen();
    // Without a screen the room is 0, and the outer maximum below then keeps the width of the size
    // hint.
    const int room = shown != nullptr ? shown->availableGeometry().width() * 9 / 10 : 0;
    const QSize size = sizeHint();
    resize(std::max(size.width(), std::min(size.width() + extra, room)), size.height());
}

// Reads the devices anew and rebuilds the list from them. Row n must stay Devices_[n]: sorting or
// filtering only one of the two would bind the wrong device.
void TDevicePicker::Refresh()
{
    Devices_ = ListSerialDevices(Tree, User);
    DeviceList->clear();
    for (const TSerialDevice &device : Devices_) {
        auto *item = new QTreeWidgetItem(
            DeviceList, {Text(device.Path), Text(device.Maker), Text(device.Model), Text(device.SerialNumber),
                         Text(device.Device), Text(AccessColumnText(device.Access))});
        item->setToolTip(0, Text(device.Path));
        // What to do about it, at length.
        const QString hint = Text(PermissionHint(device.Device, device.Access));
        // With no advice to give, the tooltip repeats the cell's text.
        item->setToolTip(AccessColumn, hint.isEmpty() ? item->text(AccessColumn) : hint);
    }
    StatusLabel->setText(Devices_.empty() ? tr("Žádné sériové zařízení nenalezeno.") : QString());
    // After a rebuild a row may stand for another device, so binding waits for a new choice.
    BindButton->setEnabled(false);
}

void TDevicePicker::BindButtonClick()
{
    // A double click does not depend on the button being enabled. With no current item the index
    // is -1, and the check below ends the call.
    const int row = DeviceList->indexOfTopLevelItem(DeviceList->currentItem());
    if (row < 0 || row >= static_cast<int>(Devices_.size()))
        return;
    const TSerialDevice &device = Devices_[static_cast<std::size_t>(row)];
    // The path is written, not the node, so the mapping uses the name shown in the first column.
    // Only Bound leads to accept(), and the connection dialog takes acceptance to mean that the
    // mapping has changed.
    if (const TBindResult result = BindDeviceInMap(MapFile, Key, device.Path); result != TBindResult::Bound) {
        StatusLabel->setText(BindFailureText(result, device, Key, MapFile));
        return;
    }
    accept();
}
