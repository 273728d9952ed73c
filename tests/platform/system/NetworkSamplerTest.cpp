/*
 * Runs NetworkSampler over an invented folder of network interfaces to check which ones it counts
 * and how it treats unreadable input. NetFixture lays out the folder and its root is passed to the
 * sampler; only the last test reads the real machine.
 */
#include "platform/system/NetworkSampler.h"

#include "support/NetFixture.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(NetworkSamplerTest, CountsPhysicalInterfacesOnly)
{
    test::TempEnvironment env;
    const test::NetFixture net(env.filesDir() + QStringLiteral("/net"));
    net.setInterface(QStringLiteral("enp3s0"), 1000, 2000);
    // Just below 2^64, so the counter has to be read as unsigned 64-bit; a signed one would
    // overflow.
    net.setInterface(QStringLiteral("wlp2s0"), 18446744073709551000ull, 5);
    // This and the four below are virtual and must not appear, which leaves the two counted above.
    net.setInterface(QStringLiteral("lo"), 7, 7, true);
    net.setInterface(QStringLiteral("br0"), 9, 9, true, true);
    net.setInterface(QStringLiteral("veth1a2b"), 9, 9, false);
    net.setInterface(QStringLiteral("tun0"), 9, 9, false);
    net.setInterface(QStringLiteral("docker0"), 9, 9, false, true);

    const NetworkSampler sampler(net.root());
    const auto counters = sampler.read();
    ASSERT_TRUE(counters);
    ASSERT_EQ(counters->size(), 2u);
    EXPECT_EQ(counters->at(QStringLiteral("enp3s0")).rxBytes, 1000u);
    EXPECT_EQ(counters->at(QStringLiteral("enp3s0")).txBytes, 2000u);
    EXPECT_EQ(counters->at(QStringLiteral("wlp2s0")).rxBytes, 18446744073709551000ull);
}

TEST(NetworkSamplerTest, UnreadableCountersLeaveTheInterfaceOut)
{
    test::TempEnvironment env;
    const test::NetFixture net(env.filesDir() + QStringLiteral("/net"));
    net.setInterface(QStringLiteral("eth0"), 1, 2);
    net.setInterface(QStringLiteral("eth1"), 1, 2);
    // One bad counter drops the whole interface; it is not read as zero.
    env.writeFile(QStringLiteral("net/eth1/statistics/rx_bytes"), "garbage\n");
    const auto counters = NetworkSampler(net.root()).read();
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->size(), 1u);
    EXPECT_TRUE(counters->contains(QStringLiteral("eth0")));

    int error = 0;
    // A missing folder is a failure with its errno, not an empty result.
    EXPECT_FALSE(NetworkSampler(env.filesDir() + QStringLiteral("/none")).read(&error));
    EXPECT_EQ(error, ENOENT);
}

TEST(NetworkSamplerTest, ReadsThisMachine)
{
    EXPECT_TRUE(NetworkSampler().read());
}

} // namespace
} // namespace marbletray
