// The device picker and the open-failure hints of the connection dialog.

#include "tests/devices/FakeDeviceTree.h"
#include "tests/fakes/FakeModule.h"
#include "tests/support/HoldingProcess.h"

#include "devices/DeviceMap.h"
#include "ui/connection/OpenFailureHint.h"
#include "ui/connection/TDevicePicker.h"
#include "ui/connection/TFormPripojeni.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const TUserIdentity Outsider{4242, {4242}};

TEST(DevicePicker, BindsTheChosenDeviceByItsStablePath)
{
    const FakeDeviceTree fake;
    const TemporaryFolder folder;
    const auto map = folder.Path() / DeviceMapFileName;
    WriteBytes(map, "# bench\nUSB = /dev/ttyUSB1\nCOM3 = /dev/ttyS2\n");

    TDevicePicker picker("COM3", "/dev/ttyS2", map, fake.Tree());
    ASSERT_EQ(picker.DeviceList->topLevelItemCount(), 5);
    EXPECT_EQ(picker.DeviceList->topLevelItem(0)->text(1), QStringLiteral("Vexa"));
    EXPECT_EQ(picker.DeviceList->topLevelItem(0)->text(2), QStringLiteral("USX-3310"));
    EXPECT_EQ(picker.DeviceList->topLevelItem(0)->text(3), QStringLiteral("A1B2C3"));
    EXPECT_FALSE(picker.BindButton->isEnabled()) << "nothing chosen yet";

    picker.DeviceList->setCurrentItem(picker.DeviceList->topLevelItem(0));
    ASSERT_TRUE(picker.BindButton->isEnabled());
    picker.BindButton->click();

    EXPECT_EQ(picker.result(), QDialog::Accepted);
    const std::string byId = (fake.Dev() / "serial" / "by-id" / FakeDeviceTree::ById).string();
    EXPECT_EQ(ReadBytes(map), "# bench\nUSB = /dev/ttyUSB1\nCOM3 = " + byId + "\n");
}

TEST(DevicePicker, SaysWhenTheMapCannotBeWrittenOrNothingIsPresent)
{
    const FakeDeviceTree fake;
    const TemporaryFolder folder;
    // A folder where the file should be.
    TDevicePicker picker("USB", "", folder.Path(), fake.Tree());
    picker.DeviceList->setCurrentItem(picker.DeviceList->topLevelItem(1));
    picker.BindButton->click();
    EXPECT_NE(picker.result(), QDialog::Accepted);
    EXPECT_TRUE(picker.StatusLabel->text().contains(QString::fromStdString(folder.Path().string())));

    TDevicePicker empty("USB", "", folder.Path() / DeviceMapFileName, {folder.Path(), folder.Path()});
    EXPECT_EQ(empty.DeviceList->topLevelItemCount(), 0);
    EXPECT_EQ(empty.StatusLabel->text(), QStringLiteral("Žádné sériové zařízení nenalezeno."));
}

TEST(OpenFailureHint, NamesTheDeviceAndWhatToDo)
{
    const FakeDeviceTree fake;
    const auto node = fake.Dev() / "ttyUSB0";
    const QString path = QString::fromStdString(node.string());
    const QString group = QString::fromStdString(DeviceGroupName(node));

    const QString unreadable = OpenFailureHint(2, node.string(), Outsider);
    EXPECT_TRUE(unreadable.contains(path)) << unreadable.toStdString();
    EXPECT_TRUE(unreadable.contains(QStringLiteral("skupiny ") + group)) << unreadable.toStdString();
    EXPECT_TRUE(OpenFailureHint(2, node.string(), {4242, {fake.Group}}).isEmpty())
        << "a member may open it: the reason lies elsewhere";

    EXPECT_TRUE(OpenFailureHint(1, "/dev/ttyUSB9", Outsider).contains(QStringLiteral("/dev/ttyUSB9")));
    EXPECT_TRUE(OpenFailureHint(3, node.string(), Outsider).contains(path)) << "held, holder unknown";
    for (const int unrelated : {0, 4, 5, 22})
        EXPECT_TRUE(OpenFailureHint(unrelated, node.string(), Outsider).isEmpty()) << unrelated;
    EXPECT_TRUE(OpenFailureHint(2, "", Outsider).isEmpty()) << "a kind without a device";
}

TEST(OpenFailureHint, NamesTheProgramHoldingTheDevice)
{
    const FakeDeviceTree fake;
    const auto node = fake.Dev() / "ttyACM0";
    const HoldingProcess holder(node);
    const QString hint = OpenFailureHint(3, node.string(), Outsider);
    EXPECT_TRUE(hint.contains(QStringLiteral("(PID %1)").arg(holder.Pid()))) << hint.toStdString();
}

class ConnectionDialogDevice : public FakeLinkTest {};

TEST_F(ConnectionDialogDevice, TheDeviceButtonServesEveryKindWithASerialDevice)
{
    TFormPripojeni dialog;
    dialog.Data = &Data;
    dialog.show();
    const struct {
        int Kind;
        const char *Row; // typed into the first row
        const char *Key;
    } cases[] = {
        {ikComPort, "3", "COM3"},      {ikIsaCard, "2A0h", "ISA2A0"}, {ikPciCard, "", "PCI"},
        {ikUsbConverter, "", "USB"},   {ikModbusCom, "12", "COM12"},  {ikPciMultiCard, "", "EUART1"},
        {ikLanConverter, "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        dialog.ComboBox2->setCurrentIndex(c.Kind);
        dialog.ComboBox2Change();
        if (*c.Row != '\0')
            dialog.Edit2->setText(QString::fromUtf8(c.Row));
        EXPECT_EQ(dialog.DeviceButton->isVisible(), c.Key != nullptr);
        const auto choice = dialog.DeviceChoiceOfRow(c.Kind);
        ASSERT_EQ(choice.has_value(), c.Key != nullptr);
        if (choice) {
            EXPECT_EQ(choice->Key, c.Key);
        }
    }
}

} // namespace
