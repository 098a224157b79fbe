/*
 * Finds amdgpu cards among the card<N> entries of the sysfs DRM class, reads each card's memory
 * counters and busy percentage from its device folder, and turns them into the device info and
 * statistics of the Gpu interface. Every call to defaultDevice() or statistics() walks the folders
 * again; nothing is kept between calls. A card counts as integrated when a KFD topology node with
 * its render minor has both CPU cores and SIMD units. gpu() returns what provide<Gpu> gives for
 * one static LinuxGpu.
 */
#include "Platform/src/linux/gpu.h"

#include "Platform/src/text_scan.h"
#include "platform/files.h"
#include "platform/provider.h"
#include "platform/saturating_arithmetic.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

using text::trim;

// The whole trimmed text must be the number: "12 MB", an empty file or a missing one gives none.
template <class T>
std::optional<T> numberIn(const fs::path& file) {
    auto text = readFile(file, 4096);
    if (!text) return std::nullopt;
    std::string_view s = trim(*text);
    T value{};
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// A missing or unparsable file counts as 0.
std::int64_t bytesIn(const fs::path& file) { return saturatingSigned(numberIn<std::uint64_t>(file).value_or(0)); }

// N of "card<N>", or none for connectors ("card0-DP-1") and other entries.
std::optional<int> cardNumber(std::string_view name) {
    // "card" alone has no number; in "card0-DP-1" parsing stops at '-', so it is not the whole
    // rest and gives none.
    if (name.rfind("card", 0) != 0 || name.size() == 4) return std::nullopt;
    int n = 0;
    auto [ptr, ec] = std::from_chars(name.data() + 4, name.data() + name.size(), n);
    if (ec != std::errc() || ptr != name.data() + name.size()) return std::nullopt;
    return n;
}

// The minor number of the card's render node ("renderD128" gives 128).
std::optional<int> renderMinor(const fs::path& device) {
    std::error_code ec;
    for (fs::directory_iterator it(device / "drm", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        int n = 0;
        // 7 is the length of "renderD"; the first fully numeric entry wins.
        auto [ptr, e] = std::from_chars(name.data() + 7, name.data() + name.size(), n);
        if (e == std::errc() && ptr == name.data() + name.size()) return n;
    }
    return std::nullopt;
}

// "key value" lines of a KFD topology properties file.
std::optional<std::int64_t> property(std::string_view text, std::string_view key) {
    std::optional<std::int64_t> found;
    text::forEachLine(text, [&](std::string_view raw) {
        // Only the first line with the key counts.
        if (found) return;
        std::string_view line = trim(raw);
        std::size_t space = line.find(' ');
        if (space == std::string_view::npos || line.substr(0, space) != key) return;
        found = text::number<std::int64_t>(trim(line.substr(space + 1)));
    });
    return found;
}

bool isApu(const fs::path& sysRoot, std::optional<int> minor) {
    if (!minor) return false;
    std::error_code ec;
    for (fs::directory_iterator it(sysRoot / "class" / "kfd" / "kfd" / "topology" / "nodes", ec), end; !ec && it != end;
         it.increment(ec)) {
        auto text = readFile(it->path() / "properties", 65536);
        // A node without drm_render_minor gives none, which never equals the card's minor.
        if (!text || property(*text, "drm_render_minor") != minor) continue;
        // A discrete card's node has cpu_cores_count 0, so it fails here.
        return property(*text, "cpu_cores_count").value_or(0) > 0 && property(*text, "simd_count").value_or(0) > 0;
    }
    return false;
}

}  // namespace

namespace amdgpu {

GpuDeviceInfo deviceInfoOf(const AmdgpuCard& card) {
    GpuDeviceInfo info;
    info.name = card.name;
    info.hasUnifiedMemory = card.integrated;
    // An integrated card also works from system memory through GTT: 512 MiB VRAM plus 15 GiB GTT
    // give about 15.5 GiB.
    info.recommendedMaxWorkingSetBytes =
        card.integrated ? saturatingAdd(card.vramTotalBytes, card.gttTotalBytes) : card.vramTotalBytes;
    return info;
}

GpuStatistics statisticsOf(const std::vector<AmdgpuCard>& cards) {
    GpuStatistics s;
    for (const auto& card : cards) {
        // Each figure is the largest of any card, not a sum; GTT use counts as in use only on an
        // integrated card.
        std::int64_t all = saturatingAdd(card.vramUsedBytes, card.gttUsedBytes);
        s.allocatedSystemBytes = std::max(s.allocatedSystemBytes, all);
        s.inUseSystemBytes = std::max(s.inUseSystemBytes, card.integrated ? all : card.vramUsedBytes);
        // A missing or NaN reading counts as idle, and anything else is clamped to 0–100.
        double busy = card.busyPercent.value_or(0);
        if (std::isnan(busy)) busy = 0;
        s.deviceUtilizationPercent = std::max(s.deviceUtilizationPercent, std::clamp(busy, 0.0, 100.0));
    }
    return s;
}

}  // namespace amdgpu

LinuxGpu::LinuxGpu(KernelRoots roots) : roots_(std::move(roots)) {}

std::vector<AmdgpuCard> LinuxGpu::cards() const {
    std::vector<std::pair<int, AmdgpuCard>> found;
    std::error_code ec;
    for (fs::directory_iterator it(roots_.sys / "class" / "drm", ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        auto number = cardNumber(entry);
        if (!number) continue;
        fs::path device = it->path() / "device";
        std::error_code linkError;
        // On a read error the path is empty, so its file name is not "amdgpu" either.
        if (fs::read_symlink(device / "driver", linkError).filename() != "amdgpu" || linkError) continue;
        auto vramTotal = numberIn<std::uint64_t>(device / "mem_info_vram_total");
        // A card without a VRAM total is skipped.
        if (!vramTotal) continue;

        AmdgpuCard card;
        card.card = entry;
        auto product = readFile(device / "product_name", 4096);
        card.name = product && !trim(*product).empty() ? std::string(trim(*product)) : "AMD GPU";
        card.integrated = isApu(roots_.sys, renderMinor(device));
        card.vramTotalBytes = bytesIn(device / "mem_info_vram_total");
        card.vramUsedBytes = bytesIn(device / "mem_info_vram_used");
        card.gttTotalBytes = bytesIn(device / "mem_info_gtt_total");
        card.gttUsedBytes = bytesIn(device / "mem_info_gtt_used");
        card.busyPercent = numberIn<double>(device / "gpu_busy_percent");
        found.emplace_back(*number, std::move(card));
    }
    // Sorted by number, so card2 comes before card10, whatever order the folder lists them in.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AmdgpuCard> out;
    for (auto& [n, card] : found) out.push_back(std::move(card));
    return out;
}

std::optional<GpuDeviceInfo> LinuxGpu::defaultDevice() {
    auto all = cards();
    if (all.empty()) return std::nullopt;
    return amdgpu::deviceInfoOf(all.front());
}

GpuStatistics LinuxGpu::statistics() { return amdgpu::statisticsOf(cards()); }

// No wired limit is reported on this platform.
std::int64_t LinuxGpu::wiredLimitMB() { return 0; }

Gpu& gpu() {
    static LinuxGpu real;
    return provide<Gpu>(real);
}

}  // namespace platform
