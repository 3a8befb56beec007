/*
 * Runs the device listing and the permission check against the fake /dev and /sys tree, so the
 * results do not depend on the machine's own ports. The first test fixes the order and the details
 * of the listed devices, the second changes modes and owners of the nodes and compares what
 * different users may do. User identities are passed in as values, which lets one process ask on
 * behalf of strangers, members and root.
 */
#include "tests/devices/FakeDeviceTree.h"

#include "devices/DeviceAccess.h"
#include "devices/SerialDeviceList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Someone who is neither the owner nor in the group of the nodes.
const TUserIdentity Outsider{4242, {4242}};

TEST(SerialDeviceList, ByIdLinksFirstThenNodesWithHardware)
{
    const FakeDeviceTree fake;
    const auto devices = ListSerialDevices(fake.Tree(), Outsider);

    struct Expected {
        std::string Path, Node, Maker, Model, Serial;
    };
    const std::string dev = fake.Dev().string();
    // ttyUSB0 appears once, under its by-id link, and not again as a node; the link to the absent
    // ttyUSB7 is left out. The legacy ports go by number and carry no maker, model or serial
    // number.
    const Expected expected[] = {
        {dev + "/serial/by-id/" + FakeDeviceTree::ById, dev + "/ttyUSB0", "Vexa", "USX-3310", "A1B2C3"},
        {dev + "/ttyUSB1", dev + "/ttyUSB1", "Prolific Technology Inc.", "USB-Serial Controller", ""},
        {dev + "/ttyACM0", dev + "/ttyACM0", "Arduino", "Uno", "8503"},
        // ttyS1 is a placeholder (type 0), ttyS2 has no device: neither is listed. ttyS10 after ttyS0.
        {dev + "/ttyS0", dev + "/ttyS0", "", "", ""},
        {dev + "/ttyS10", dev + "/ttyS10", "", "", ""},
    };
    // Stops here on a wrong count, as the loop would otherwise index past the end of the expected
    // array.
    ASSERT_EQ(devices.size(), std::size(expected));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(expected[i].Path);
        EXPECT_EQ(devices[i].Path, expected[i].Path);
        EXPECT_EQ(devices[i].Device, expected[i].Node);
        EXPECT_EQ(devices[i].Maker, expected[i].Maker);
        EXPECT_EQ(devices[i].Model, expected[i].Model);
        EXPECT_EQ(devices[i].SerialNumber, expected[i].Serial);
    }
}

TEST(SerialDeviceList, TellsWhoMayOpenADeviceAndItsGroup)
{
    const FakeDeviceTree fake;
    const std::string node = (fake.Dev() / "ttyACM0").string();
    // Opens only ttyUSB1 to everybody. It is the second entry of the list, after the by-id link.
    ASSERT_EQ(::chmod((fake.Dev() / "ttyUSB1").c_str(), 0666), 0);

    const auto listed = ListSerialDevices(fake.Tree(), Outsider);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_FALSE(listed[0].Access.Permitted) << "0660 and not in the group";
    EXPECT_TRUE(listed[1].Access.Permitted) << "0666";
    EXPECT_EQ(listed[0].Access.Group, DeviceGroupName(fake.Dev() / "ttyUSB0"));
    // Only root can hand the nodes to "dialout"; for other users they stay in the user's own
    // group.
    if (::geteuid() == 0) {
        EXPECT_EQ(listed[0].Access.Group, "dialout");
    }

    // The kernel's rule is that only the first matching class counts: owner, then group, then
    // others. With mode 0060 the owner is refused although the group may read and write, and
    // joining the group would not change that. With 0640 the group lacks write access, so
    // membership does not help either.
    const struct {
        const char *Name;
        TUserIdentity User;
        mode_t Mode;
        bool Permitted;
        bool GroupGrantsAccess; // joining the group would help
    } cases[] = {
        {"member of the group", {4242, {4242, fake.Group}}, 0660, true, true},
        {"group may only read", {4242, {fake.Group}}, 0640, false, false},
        {"owner bits decide for the owner",
         {::geteuid() == 0 ? 4242u : ::geteuid(), {fake.Group}},
         0060,
         false,
         false},
        {"others may read and write", {4343, {4343}}, 0666, true, true},
        {"root may always", {0, {0}}, 0000, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(::chmod(node.c_str(), c.Mode), 0);
        if (std::string(c.Name) == "owner bits decide for the owner" && ::geteuid() == 0) {
            // The change of owner stays for the later cases, which use the ids 4343 and 0. It must
            // not come earlier, since the first two cases ask as 4242 and would then be judged as
            // the owner. The -1 keeps the group.
            ASSERT_EQ(::chown(node.c_str(), 4242, static_cast<gid_t>(-1)), 0);
        }
        EXPECT_EQ(MayReadAndWrite(node, c.User), c.Permitted);
        const TDeviceAccess access = DeviceAccessOf(node, c.User);
        EXPECT_EQ(access.Permitted, c.Permitted);
        EXPECT_EQ(access.GroupGrantsAccess, c.GroupGrantsAccess);
        EXPECT_EQ(access.Mode, c.Mode);
    }
    EXPECT_FALSE(DeviceAccessOf(fake.Dev() / "absent", Outsider).Exists);
    // Root passes every mode, but not a node that does not exist.
    EXPECT_FALSE(MayReadAndWrite(fake.Dev() / "absent", {0, {0}}));
}

TEST(SerialDeviceList, NothingPresentIsAnEmptyList)
{
    const TemporaryFolder empty;
    // Neither folder exists, which means no devices and not an error.
    EXPECT_TRUE(ListSerialDevices({empty.Path() / "dev", empty.Path() / "sys"}, Outsider).empty());
}

} // namespace
