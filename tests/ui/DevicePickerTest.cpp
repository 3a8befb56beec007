// The device picker and the open-failure hints of the connection dialog.

#include "tests/devices/FakeDeviceTree.h"
#include "tests/fakes/FakeModule.h"
#include "tests/support/HoldingProcess.h"
#include "tests/support/ScopedLockFolder.h"

#include "devices/DeviceMap.h"
#include "module/DeviceAccessText.h"
#include "module/OpenFailureHint.h"
#include "ui/connection/TDevicePicker.h"
#include "ui/connection/TFormPripojeni.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

// Drives the device picker over a fake device tree and a map file in a temporary folder, and
// compares the open-failure hints with the state of a node, its lock file and the process holding
// it. The picker tests choose a row, press the bind button, then look at the map file or the
// status label. The hint tests set up one state after another and ask again through DialogHint,
// which judges access for the user it is given, not for the account running the tests. The last
// test walks the connection dialog through its interface kinds.
const TUserIdentity Outsider{4242, {4242}};

// The hint as the connection dialog and the search window show it.
QString DialogHint(std::int32_t code, const std::string &device, const TUserIdentity &user)
{
    // The tests pass 1 for a missing device, 2 for one the user may not open and 3 for one that is
    // held; the other codes they try give an empty text.
    return QString::fromStdString(OpenFailureHint(code, device, ChooseWithPickerText(), user));
}

TEST(DevicePicker, BindsTheChosenDeviceByItsStablePath)
{
    const FakeDeviceTree fake;
    const TemporaryFolder folder;
    const auto map = folder.Path() / DeviceMapFileName;
    // The comment line and the USB entry are there to survive: binding COM3 may replace only its
    // own line.
    WriteBytes(map, "# bench\nUSB = /dev/ttyUSB1\nCOM3 = /dev/ttyS2\n");

    TDevicePicker picker("COM3", "/dev/ttyS2", map, fake.Tree());
    ASSERT_EQ(picker.DeviceList->topLevelItemCount(), 5);
    EXPECT_EQ(picker.DeviceList->topLevelItem(0)->text(1), QStringLiteral("Vexa"));
    EXPECT_EQ(picker.DeviceList->topLevelItem(0)->text(2), QStringLiteral("USX-3310"));
    EXPECT_EQ(picker.DeviceList->topLevelItem(0)->text(3), QStringLiteral("A1B2C3"));
    // The current binding of COM3 selects no row by itself, so a press cannot bind a device that
    // nobody picked.
    EXPECT_FALSE(picker.BindButton->isEnabled()) << "nothing chosen yet";

    picker.DeviceList->setCurrentItem(picker.DeviceList->topLevelItem(0));
    ASSERT_TRUE(picker.BindButton->isEnabled());
    picker.BindButton->click();

    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // The map gets the link under serial/by-id, not the ttyUSB node: node numbers follow the order
    // of plugging in, so after a replug the same number may belong to another adapter.
    const std::string byId = (fake.Dev() / "serial" / "by-id" / FakeDeviceTree::ById).string();
    // The whole file is compared, so a lost comment, a changed order or a second COM3 line would
    // fail here.
    EXPECT_EQ(ReadBytes(map), "# bench\nUSB = /dev/ttyUSB1\nCOM3 = " + byId + "\n");
}

TEST(DevicePicker, SaysWhenTheMapCannotBeWrittenOrNothingIsPresent)
{
    const FakeDeviceTree fake;
    // This folder's own path is passed as the map file. A directory cannot be written as a file
    // even by root, so the failure does not depend on the account.
    const TemporaryFolder folder;
    // A folder where the file should be.
    TDevicePicker picker("USB", "", folder.Path(), fake.Tree());
    picker.DeviceList->setCurrentItem(picker.DeviceList->topLevelItem(1));
    picker.BindButton->click();
    // A failed write must not accept the dialog; the label then names the path that could not be
    // written.
    EXPECT_NE(picker.result(), QDialog::Accepted);
    EXPECT_TRUE(picker.StatusLabel->text().contains(QString::fromStdString(folder.Path().string())));

    // The temporary folder serves as both paths of the tree and holds no devices, so the list
    // stays empty whatever the machine has in its own /dev.
    TDevicePicker empty("USB", "", folder.Path() / DeviceMapFileName, {folder.Path(), folder.Path()});
    EXPECT_EQ(empty.DeviceList->topLevelItemCount(), 0);
    EXPECT_EQ(empty.StatusLabel->text(), QStringLiteral("Žádné sériové zařízení nenalezeno."));
}

TEST(DevicePicker, SaysWhyItRefusesAName)
{
    const FakeDeviceTree fake;
    const TemporaryFolder folder;
    const auto map = folder.Path() / DeviceMapFileName;
    // A name the map cannot hold: a reader would trim its blank.
    const auto odd = fake.Dev() / "serial" / "by-id" / "usb-Vexa_USX-3310_ZZ-if00-port0 ";
    // A relative link target is resolved from the link's own folder, so ../../ttyUSB1 seen from
    // serial/by-id is the ttyUSB1 node of the fake tree.
    std::filesystem::create_symlink("../../ttyUSB1", odd);

    TDevicePicker picker("USB", "", map, fake.Tree());
    const auto &devices = picker.Devices();
    // Rows stand in the same order as Devices(), so an index found there is also the row to
    // select. If the path is not found, the index equals the size and the next assertion ends the
    // test.
    const auto row = std::ranges::find(devices, odd.string(), &TSerialDevice::Path) - devices.begin();
    ASSERT_LT(row, static_cast<long>(devices.size()));
    picker.DeviceList->setCurrentItem(picker.DeviceList->topLevelItem(static_cast<int>(row)));
    picker.BindButton->click();

    EXPECT_NE(picker.result(), QDialog::Accepted);
    // The refusal quotes the link name, the map file and the node behind the link, ttyUSB1, whose
    // name has no blank at its ends and can therefore be entered by hand.
    EXPECT_EQ(picker.StatusLabel->text(),
              QStringLiteral("Název zařízení „%1“ začíná nebo končí mezerou či tabulátorem, které soubor %2 "
                             "nezachová. Zapište do něj ručně místo názvu uzel zařízení %3.")
                  .arg(QString::fromStdString(odd.string()), QString::fromStdString(map.string()),
                       QString::fromStdString((fake.Dev() / "ttyUSB1").string())));
    // The map did not exist before, so its absence shows that the name was refused before anything
    // was written.
    EXPECT_FALSE(std::filesystem::exists(map));
}

TEST(DevicePicker, ShowsTheAccessColumnWholeBesideALongName)
{
    const FakeDeviceTree fake;
    const TemporaryFolder folder;
    const std::string name =
        "usb-Future_Technology_Devices_International_Ltd_USX-3310_Isolated_RS-485_Converter_"
        "FT4ABCDEF0123456789-if00-port0";
    std::filesystem::create_symlink("../../ttyUSB1", fake.Dev() / "serial" / "by-id" / name);
    // Mode 0600 shuts out group and others, which gives this row one of the long refusals in its
    // access column.
    ASSERT_EQ(::chmod((fake.Dev() / "ttyUSB1").c_str(), 0600), 0);

    TDevicePicker picker("USB", "", folder.Path() / DeviceMapFileName, fake.Tree(), nullptr, Outsider);
    // Column widths are settled when the window is laid out, so it has to be shown before they are
    // measured.
    picker.show();
    const QString path = QString::fromStdString((fake.Dev() / "serial" / "by-id" / name).string());
    // findItems looks in column 0 by default, and value(0) of an empty list is null, which the
    // next assertion catches.
    QTreeWidgetItem *item = picker.DeviceList->findItems(path, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->toolTip(0), path) << "the whole name";
    // The hint names the node behind the link, while the tooltip of column 0 keeps the path of the
    // link itself.
    EXPECT_EQ(item->toolTip(5), DialogHint(2, (fake.Dev() / "ttyUSB1").string(), Outsider))
        << "what to do, at length";

    constexpr int Access = 5;
    const QHeaderView *header = picker.DeviceList->header();
    const int viewport = picker.DeviceList->viewport()->width();
    // The row with the long name and the first row are both checked, since one column width has to
    // fit the refusals of both.
    for (QTreeWidgetItem *row : {item, picker.DeviceList->topLevelItem(0)}) {
        SCOPED_TRACE(row->text(Access).toStdString());
        EXPECT_TRUE(row->text(Access).startsWith(QStringLiteral("ne – ")));
        EXPECT_GE(header->sectionSize(Access),
                  picker.DeviceList->fontMetrics().horizontalAdvance(row->text(Access)));
    }
    // The position is counted from the left edge of the viewport, so position plus width is the
    // column's right edge; beyond the viewport's width the user would have to scroll.
    EXPECT_LE(header->sectionViewportPosition(Access) + header->sectionSize(Access), viewport)
        << "nothing pushed off the right edge";
    // The first column has to be narrower than its text: the space the access column needs is
    // taken from the name, which the tooltip still gives in full.
    EXPECT_LT(header->sectionSize(0), picker.DeviceList->fontMetrics().horizontalAdvance(path))
        << "the name gives way";
}

TEST(OpenFailureHint, NamesTheDeviceAndWhatToDo)
{
    // Must stand before any hint for code 3 is asked for, so that lock files in the machine's own
    // folder cannot influence the answer.
    const ScopedLockFolder locks;
    const FakeDeviceTree fake;
    const auto node = fake.Dev() / "ttyUSB0";
    const QString path = QString::fromStdString(node.string());
    // Read from the node, because the group of the fake files depends on the system the tests run
    // on.
    const QString group = QString::fromStdString(DeviceGroupName(node));

    const QString unreadable = DialogHint(2, node.string(), Outsider);
    EXPECT_TRUE(unreadable.contains(path)) << unreadable.toStdString();
    EXPECT_TRUE(unreadable.contains(QStringLiteral("skupiny ") + group)) << unreadable.toStdString();
    // Same user number as Outsider, but with the node's group. Code 2 alone is not enough for a
    // hint: the access check must also find that this user is shut out.
    EXPECT_TRUE(DialogHint(2, node.string(), {4242, {fake.Group}}).isEmpty())
        << "a member may open it: the reason lies elsewhere";

    EXPECT_EQ(DialogHint(1, "/dev/ttyUSB9", Outsider),
              QStringLiteral(
                  "Zařízení /dev/ttyUSB9 v systému není. Existující zařízení nabízí tlačítko „Zařízení…“."));
    EXPECT_TRUE(DialogHint(3, node.string(), Outsider).contains(path)) << "held, holder unknown";
    for (const int unrelated : {0, 4, 5, 22})
        EXPECT_TRUE(DialogHint(unrelated, node.string(), Outsider).isEmpty()) << unrelated;
    EXPECT_TRUE(DialogHint(2, "", Outsider).isEmpty()) << "a kind without a device";
}

// "owner:group mode" of a file, as the hints name it.
QString OwnerAndMode(const std::filesystem::path &file)
{
    struct stat status {};
    ::stat(file.c_str(), &status);
    // A user or group number without an entry gives null, and the bare number is then shown in
    // place of the name.
    const passwd *owner = ::getpwuid(status.st_uid);
    const group *members = ::getgrgid(status.st_gid);
    // The mask keeps the permission, set-id and sticky bits and drops the file type; four octal
    // digits with leading zeros turn mode 0600 into "0600". The strings made by to_string live
    // until the end of this statement, so their pointers stay valid for arg.
    return QStringLiteral("%1:%2 %3")
        .arg(owner != nullptr ? owner->pw_name : std::to_string(status.st_uid).c_str())
        .arg(members != nullptr ? members->gr_name : std::to_string(status.st_gid).c_str())
        .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

TEST(OpenFailureHint, AdvisesAGroupOnlyWhereTheGroupMayReadAndWrite)
{
    const FakeDeviceTree fake;
    const auto node = fake.Dev() / "ttyUSB0";
    const QString path = QString::fromStdString(node.string());
    const bool root = ::geteuid() == 0;
    // The marker %2 stands twice on purpose: arg fills both places with the group's name.
    const QString join = QStringLiteral("Nemáte oprávnění otevřít %1. Uživatel musí být členem skupiny %2 "
                                        "(sudo adduser $USER %2), pak se odhlaste a znovu přihlaste.");
    const QString ask = QStringLiteral("Nemáte oprávnění otevřít %1 (vlastník a práva: %2). %3; přístup musí "
                                       "povolit správce systému, například pravidlem udev.");
    const QString noGroup = QStringLiteral("Zařízení nedává přístup pro čtení i zápis žádné skupině");
    // NoGroup and NotThatGroup share the same sentence and differ only in the reason put in for
    // %3.
    enum class Says { Nothing, JoinGroup, NoGroup, NotThatGroup };
    const struct {
        const char *Case;
        mode_t Mode;
        bool RootsGroup; // owner and group root (only a test run by root can make it)
        TUserIdentity User;
        Says Hint;
        const char *Column;
    } cases[] = {
        {"the group may read and write", 0660, false, Outsider, Says::JoinGroup,
         "ne – chybí členství ve skupině "},
        {"root:root 0600", 0600, true, Outsider, Says::NoGroup, "ne – povolí správce ("},
        {"no group access", 0600, false, Outsider, Says::NoGroup, "ne – povolí správce ("},
        {"the group may only read", 0640, false, Outsider, Says::NoGroup, "ne – povolí správce ("},
        {"root's group may read and write", 0660, true, Outsider, Says::NotThatGroup,
         "ne – povolí správce ("},
        {"a member already", 0660, false, {4242, {fake.Group}}, Says::Nothing, "ano"},
        {"everyone may", 0666, false, Outsider, Says::Nothing, "ano"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // Only root can hand a file to root, so these cases are passed over in an ordinary run
        // while the rest are still checked.
        if (c.RootsGroup && !root)
            continue;
        // An owner of -1 leaves the owner as it is. Run as root, the node goes to user 0, so that
        // Outsider is judged by the group and other bits in each case.
        ASSERT_EQ(::chown(node.c_str(), root ? 0 : static_cast<uid_t>(-1), c.RootsGroup ? 0 : fake.Group), 0);
        ASSERT_EQ(::chmod(node.c_str(), c.Mode), 0);
        // Looked up anew in each round, since the chown above may have changed the group.
        const QString group = QString::fromStdString(DeviceGroupName(node));
        QString expected;
        switch (c.Hint) {
        case Says::Nothing:
            break;
        case Says::JoinGroup:
            expected = join.arg(path, group);
            break;
        case Says::NoGroup:
            expected = ask.arg(path, OwnerAndMode(node), noGroup);
            break;
        // Mode 0660 would let members of the group root in, yet the hint must not advise joining
        // that group and sends the user to the administrator.
        case Says::NotThatGroup:
            expected = ask.arg(path, OwnerAndMode(node),
                               QStringLiteral("Členství ve skupině root zde nelze doporučit"));
            break;
        }
        EXPECT_EQ(DialogHint(2, node.string(), c.User), expected);

        // The column is worked out from the same node and user as the hint, so the short and the
        // long text must reach the same verdict.
        const QString column = QString::fromStdString(AccessColumnText(DeviceAccessOf(node, c.User)));
        EXPECT_TRUE(column.startsWith(QString::fromUtf8(c.Column))) << column.toStdString();
        if (c.Hint == Says::JoinGroup) {
            EXPECT_TRUE(column.endsWith(group)) << column.toStdString();
        }
        if (c.Hint == Says::NoGroup || c.Hint == Says::NotThatGroup) {
            EXPECT_TRUE(column.contains(OwnerAndMode(node))) << column.toStdString();
        }
    }
    // Code 2 for a node that is not there: without a file there is no owner or mode to report, so
    // the text stays empty.
    EXPECT_TRUE(DialogHint(2, (fake.Dev() / "ttyUSB9").string(), Outsider).isEmpty()) << "missing";
}

TEST(OpenFailureHint, NamesTheProgramHoldingTheDevice)
{
    const ScopedLockFolder locks;
    const FakeDeviceTree fake;
    const auto node = fake.Dev() / "ttyUSB0";
    const QString path = QString::fromStdString(node.string());
    const auto lockFile = locks.LockFileOf(node);
    const QString lockPath = QString::fromStdString(lockFile.string());
    // Builds the holder as the hints write it: PID 812 with a lock gives "name (PID 812, zámek
    // path)", without one "name (PID 812)".
    const auto named = [](const HoldingProcess &holder, const QString &more = {}) {
        return QStringLiteral("%1 (PID %2%3)")
            .arg(QString::fromStdString(ProcessName(holder.Pid())))
            .arg(holder.Pid())
            .arg(more);
    };
    {
        // Each holder lives in a block of its own, so that it is gone before the next state is
        // checked.
        const HoldingProcess holder(node, HoldingProcess::Lock::Exclusive);
        EXPECT_EQ(DialogHint(3, node.string(), Outsider),
                  QStringLiteral("Zařízení %1 má otevřené: %2.").arg(path, named(holder)))
            << "by flock";
    }
    {
        // This process is found twice, by the open device and by the lock file, but must be named
        // once, with the lock added inside the brackets.
        const HoldingProcess minicom(node, HoldingProcess::Lock::LockFile, lockFile);
        EXPECT_EQ(DialogHint(3, node.string(), Outsider),
                  QStringLiteral("Zařízení %1 má otevřené: %2.")
                      .arg(path, named(minicom, QStringLiteral(", zámek ") + lockPath)))
            << "open, and by its lock file";
    }
    // The lock file of the ended holder no longer leads to a running process, so the hint falls
    // back to the general wording.
    EXPECT_EQ(DialogHint(3, node.string(), Outsider),
              QStringLiteral("Zařízení %1 má otevřené jiný program; ukončete jej.").arg(path))
        << "a stale lock file names nobody";
    {
        // A lock file alone, without the device open.
        const HoldingProcess elsewhere(fake.Dev() / "ttyACM0");
        // The process has only ttyACM0 open, so the PID in the lock file is the one thing that
        // ties it to ttyUSB0.
        WriteBytes(lockFile, std::to_string(elsewhere.Pid()) + "\n");
        EXPECT_EQ(DialogHint(3, node.string(), Outsider),
                  QStringLiteral("Zařízení %1 má otevřené: %2.")
                      .arg(path, named(elsewhere, QStringLiteral(", zámek ") + lockPath)));
    }
    // With no PID in the file there is nobody to look up; the hint then names the lock file itself
    // and says when it may be deleted.
    WriteBytes(lockFile, "locked\n");
    EXPECT_EQ(DialogHint(3, node.string(), Outsider),
              QStringLiteral("Zařízení %1 je zamčeno souborem %2, který neuvádí žádný běžící program; "
                             "nepoužívá-li zařízení nikdo, smažte jej.")
                  .arg(path, lockPath));
}

// Adds nothing to the fixture but a suite name of its own; the dialog works on the fixture's Data.
class ConnectionDialogDevice : public FakeLinkTest {};

TEST_F(ConnectionDialogDevice, TheDeviceButtonServesEveryKindWithASerialDevice)
{
    TFormPripojeni dialog;
    dialog.Data = &Data;
    dialog.show();
    // A null Key marks a kind without a serial device, whose button must stay hidden. The other
    // keys show how the row counts: "3" gives COM3, "2A0h" gives ISA2A0 without its h.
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
        // The change handler is called by hand, and the row is filled in only afterwards, so the
        // typed text belongs to the kind just chosen.
        dialog.ComboBox2Change();
        if (*c.Row != '\0')
            dialog.Edit2->setText(QString::fromUtf8(c.Row));
        // isVisible is true only inside a shown window, which is why the dialog is shown before
        // the loop.
        EXPECT_EQ(dialog.DeviceButton->isVisible(), c.Key != nullptr);
        const auto choice = dialog.InterfaceDeviceOfRow(c.Kind);
        ASSERT_EQ(choice.has_value(), c.Key != nullptr);
        if (choice) {
            EXPECT_EQ(choice->Key, c.Key);
        }
    }
}

} // namespace
