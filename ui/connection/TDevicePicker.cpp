#include "ui/connection/TDevicePicker.h"

#include "platform/DeviceMapWriter.h"
#include "ui/common/WidgetNaming.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

QString AccessText(const TSerialDevice &device)
{
    if (device.Permitted)
        return QStringLiteral("ano");
    return QStringLiteral("ne – chybí členství ve skupině %1").arg(Text(device.Group));
}

} // namespace

TDevicePicker::TDevicePicker(const std::string &key, const std::string &currentPath,
                             std::filesystem::path mapFile, TDeviceTree tree, QWidget *parent)
    : QDialog(parent), Key(key), MapFile(std::move(mapFile)), Tree(std::move(tree))
{
    setObjectName(QStringLiteral("DevicePicker"));
    setWindowTitle(QStringLiteral(" Výběr sériového zařízení pro %1").arg(Text(Key)));

    CurrentLabel = Named(new QLabel(this), "CurrentLabel");
    CurrentLabel->setTextFormat(Qt::PlainText);
    CurrentLabel->setText(
        QStringLiteral("%1 nyní používá: %2\nZápis do: %3")
            .arg(Text(Key), currentPath.empty() ? QStringLiteral("(žádné zařízení)") : Text(currentPath),
                 Text(MapFile.string())));

    auto *listLabel = new QLabel(QStringLiteral("Sériová zařízení v systému"), this);
    DeviceList = Named(new QTreeWidget(this), "DeviceList");
    DeviceList->setHeaderLabels({QStringLiteral("Zařízení"), QStringLiteral("Výrobce"),
                                 QStringLiteral("Model"), QStringLiteral("Sériové číslo"),
                                 QStringLiteral("Uzel"), QStringLiteral("Přístup")});
    DeviceList->setRootIsDecorated(false);
    DeviceList->setAllColumnsShowFocus(true);
    DeviceList->setMinimumSize(900, 220);
    listLabel->setBuddy(DeviceList);

    StatusLabel = Named(new QLabel(this), "StatusLabel");
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);

    RefreshButton = Named(new QPushButton(QStringLiteral("Obnovit"), this), "RefreshButton");
    BindButton = Named(new QPushButton(QStringLiteral("Přiřadit"), this), "BindButton");
    CancelButton = Named(new QPushButton(QStringLiteral("Zrušit"), this), "CancelButton");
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
    connect(DeviceList, &QTreeWidget::currentItemChanged, this,
            [this] { BindButton->setEnabled(DeviceList->currentItem() != nullptr); });
    connect(DeviceList, &QTreeWidget::itemDoubleClicked, this, &TDevicePicker::BindButtonClick);
    Refresh();
}

void TDevicePicker::Refresh()
{
    Devices_ = ListSerialDevices(Tree);
    DeviceList->clear();
    for (const TSerialDevice &device : Devices_) {
        auto *item = new QTreeWidgetItem(DeviceList, {Text(device.Path), Text(device.Maker),
                                                      Text(device.Model), Text(device.SerialNumber),
                                                      Text(device.Device), AccessText(device)});
        item->setToolTip(0, Text(device.Path));
    }
    for (int column = 0; column < DeviceList->columnCount(); ++column)
        DeviceList->resizeColumnToContents(column);
    StatusLabel->setText(Devices_.empty() ? QStringLiteral("Žádné sériové zařízení nenalezeno.") : QString());
    BindButton->setEnabled(false);
}

void TDevicePicker::BindButtonClick()
{
    const int row = DeviceList->indexOfTopLevelItem(DeviceList->currentItem());
    if (row < 0 || row >= static_cast<int>(Devices_.size()))
        return;
    const TSerialDevice &device = Devices_[static_cast<std::size_t>(row)];
    if (!BindDeviceInMap(MapFile, Key, device.Path)) {
        StatusLabel->setText(QStringLiteral("Soubor %1 nelze zapsat.").arg(Text(MapFile.string())));
        return;
    }
    accept();
}
