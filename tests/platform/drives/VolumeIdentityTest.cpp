#include "platform/drives/VolumeIdentity.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

VolumeIdentity drive(std::optional<std::string> uuid, std::string source = "/dev/loop3")
{
    return VolumeIdentity{.mountPoint = "/media/u/MUSIC",
        .fileSystemType = "fuseblk",
        .source = std::move(source),
        .uuid = std::move(uuid),
        .label = "MUSIC"};
}

struct SameVolumeCase {
    const char* name;
    VolumeIdentity now;
    VolumeIdentity recorded;
    bool same;

    friend void PrintTo(const SameVolumeCase& row, std::ostream* out) { *out << row.name; }
};

class VolumeIdentityTest : public ::testing::TestWithParam<SameVolumeCase> { };

// A drive is known by its own UUID, never by the device name another drive may be given.
TEST_P(VolumeIdentityTest, ADriveIsKnownByItsOwnIdentity)
{
    EXPECT_EQ(GetParam().now.isSameVolume(GetParam().recorded), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeIdentityTest,
    ::testing::Values(SameVolumeCase{"sameUuid", drive("7FFF-7930"), drive("7FFF-7930"), true},
        SameVolumeCase{"sameUuidOnAnotherDevice", drive("7FFF-7930", "/dev/sdc1"), drive("7FFF-7930"), true},
        SameVolumeCase{"anotherUuidOnTheSameDevice", drive("0A1B-2C3D"), drive("7FFF-7930"), false},
        SameVolumeCase{"noUuidNowForARecordedOne", drive(std::nullopt), drive("7FFF-7930"), false},
        // Records saved before UUIDs were read from devices: matched by device until the next
        // check records the UUID.
        SameVolumeCase{"recordWithoutUuidSameDevice", drive("7FFF-7930"), drive(std::nullopt), true},
        SameVolumeCase{"recordWithoutUuidOtherDevice", drive("7FFF-7930", "/dev/sdc1"), drive(std::nullopt), false},
        SameVolumeCase{"anotherPlace",
            VolumeIdentity{.mountPoint = "/media/u/MUSIC1",
                .fileSystemType = "fuseblk",
                .source = "/dev/loop3",
                .uuid = "7FFF-7930",
                .label = "MUSIC"},
            drive("7FFF-7930"), false}),
    testing::RowName());

} // namespace
} // namespace vellora
