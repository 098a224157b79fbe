#include "Platform/src/linux/gpu.h"
#include "Platform/testing/fake_gpu.h"
#include "Platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t GiB = 1024 * MiB;

class GpuFixtureTree : public ::testing::Test {
protected:
    KernelRoots roots() const { return {dir_ / "proc", dir_ / "sys", dir_ / "dev"}; }

    // A DRM card whose device is bound to `driver`; figures are written only when given.
    std::filesystem::path card(const std::string& name, const std::string& driver) {
        auto device = dir_ / "sys/devices/pci" / name;
        std::filesystem::create_directories(device);
        std::filesystem::create_directories(dir_ / "sys/bus/pci/drivers" / driver);
        std::filesystem::create_symlink("../../../bus/pci/drivers/" + driver, device / "driver");
        std::filesystem::create_directories(dir_ / "sys/class/drm" / name);
        std::filesystem::create_symlink("../../../devices/pci/" + name, dir_ / "sys/class/drm" / name / "device");
        return device;
    }
    void figure(const std::filesystem::path& device, const std::string& file, std::int64_t value) {
        writeTextFile(device / file, std::to_string(value) + "\n");
    }

    TempDir dir_;
};

}  // namespace

TEST_F(GpuFixtureTree, ReadsAmdgpuCardsAndIgnoresTheRest) {
    auto discrete = card("card0", "amdgpu");
    writeTextFile(discrete / "product_name", "AMD Radeon RX 7600\n");
    figure(discrete, "mem_info_vram_total", 8 * GiB);
    figure(discrete, "mem_info_vram_used", 1 * GiB);
    figure(discrete, "mem_info_gtt_total", 16 * GiB);
    figure(discrete, "mem_info_gtt_used", 256 * MiB);
    figure(discrete, "gpu_busy_percent", 37);
    std::filesystem::create_directories(dir_ / "sys/class/drm/card0-DP-1");  // a connector, not a card

    auto intel = card("card1", "i915");
    figure(intel, "mem_info_vram_total", 1 * GiB);

    // An APU: no product name, no busy figure, and one compute-topology node with CPU and GPU.
    auto apu = card("card2", "amdgpu");
    figure(apu, "mem_info_vram_total", 512 * MiB);
    figure(apu, "mem_info_vram_used", 300 * MiB);
    figure(apu, "mem_info_gtt_total", 12 * GiB);
    figure(apu, "mem_info_gtt_used", 2 * GiB);
    std::filesystem::create_directories(apu / "drm/renderD130");
    writeTextFile(dir_ / "sys/class/kfd/kfd/topology/nodes/0/properties", "cpu_cores_count 16\nsimd_count 0\n");
    writeTextFile(dir_ / "sys/class/kfd/kfd/topology/nodes/1/properties",
                  "cpu_cores_count 8\nsimd_count 24\ndrm_render_minor 130\n");

    LinuxGpu gpu(roots());
    auto cards = gpu.cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0], (AmdgpuCard{"card0", "AMD Radeon RX 7600", false, 8 * GiB, 1 * GiB, 16 * GiB, 256 * MiB, 37.0}));
    EXPECT_EQ(cards[1], (AmdgpuCard{"card2", "AMD GPU", true, 512 * MiB, 300 * MiB, 12 * GiB, 2 * GiB, std::nullopt}));

    EXPECT_EQ(gpu.defaultDevice(), (GpuDeviceInfo{"AMD Radeon RX 7600", false, 8 * GiB}));
    EXPECT_EQ(amdgpu::deviceInfoOf(cards[1]), (GpuDeviceInfo{"AMD GPU", true, 512 * MiB + 12 * GiB}));
    // The largest of each figure over the cards, not their sum.
    EXPECT_EQ(gpu.statistics(), (GpuStatistics{2 * GiB + 300 * MiB, 2 * GiB + 300 * MiB, 37.0}));
    EXPECT_EQ(gpu.wiredLimitMB(), 0);
}

TEST_F(GpuFixtureTree, WithoutAmdgpuThereIsNoDevice) {
    LinuxGpu gpu(roots());
    EXPECT_FALSE(gpu.defaultDevice());
    EXPECT_EQ(gpu.statistics(), GpuStatistics{});

    auto noFigures = card("card0", "amdgpu");  // bound, but the driver shows no memory figures
    (void)noFigures;
    EXPECT_FALSE(gpu.defaultDevice());
}

TEST(GpuStatistics, ClampsUtilisationAndSaturates) {
    AmdgpuCard hot;
    hot.busyPercent = 150;
    hot.integrated = true;
    hot.vramUsedBytes = INT64_MAX;
    hot.gttUsedBytes = 5;
    AmdgpuCard broken;
    broken.busyPercent = std::nan("");
    auto s = amdgpu::statisticsOf({broken, hot});
    EXPECT_EQ(s.deviceUtilizationPercent, 100.0);
    EXPECT_EQ(s.inUseSystemBytes, INT64_MAX);
    EXPECT_EQ(amdgpu::statisticsOf({broken}).deviceUtilizationPercent, 0.0);
}

TEST(GpuReal, DeviceOnlyWithAnAmdgpuCard) {
    bool anyAmdgpu = false;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/sys/class/drm", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        auto driver = std::filesystem::read_symlink(it->path() / "device/driver", linkError);
        if (!linkError && driver.filename() == "amdgpu" && std::filesystem::exists(it->path() / "device/mem_info_vram_total"))
            anyAmdgpu = true;
    }
    LinuxGpu gpu;
    EXPECT_EQ(gpu.defaultDevice().has_value(), anyAmdgpu);
    if (!anyAmdgpu) {
        EXPECT_EQ(gpu.statistics(), GpuStatistics{});
    }
}

TEST(GpuFake, ScriptsDeviceAndStatistics) {
    platform::testing::FakeGpu fake;
    EXPECT_FALSE(fake.defaultDevice());
    fake.setDevice(GpuDeviceInfo{"Fake GPU", true, 24 * GiB});
    fake.queueStatistics({{1, 1, 10}, {3, 2, 20}});
    fake.setWiredLimitMB(16384);
    EXPECT_EQ(fake.defaultDevice()->name, "Fake GPU");
    EXPECT_EQ(fake.statistics().inUseSystemBytes, 1);
    EXPECT_EQ(fake.statistics().inUseSystemBytes, 2);
    EXPECT_EQ(fake.statistics().inUseSystemBytes, 2);
    EXPECT_EQ(fake.wiredLimitMB(), 16384);
    EXPECT_EQ(fake.calls().statistics, 3);
}
