#pragma once

#include "devices/SerialDeviceList.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// Lists the serial devices present and binds the chosen one to a key of the mapping file
// (docs/protocol.md), by its stable by-id path where it has one.
class TDevicePicker : public QDialog {
    Q_OBJECT

public:
    // `port` names the key for the user ("COM1"); `currentPath` is the device the key uses now;
    // the access column is `user`'s.
    TDevicePicker(const std::string &key, const std::string &currentPath, std::filesystem::path mapFile,
                  TDeviceTree tree = {}, QWidget *parent = nullptr, TUserIdentity user = CurrentUser());

    QLabel *CurrentLabel;
    QTreeWidget *DeviceList;
    QLabel *StatusLabel;
    QPushButton *RefreshButton;
    QPushButton *BindButton;
    QPushButton *CancelButton;

    // The devices as last listed, in the order of DeviceList.
    const std::vector<TSerialDevice> &Devices() const { return Devices_; }

    void Refresh();
    void BindButtonClick();

private:
    void OpenWideEnoughForTheNames();

    std::string Key;
    std::filesystem::path MapFile;
    TDeviceTree Tree;
    TUserIdentity User;
    std::vector<TSerialDevice> Devices_;
};
