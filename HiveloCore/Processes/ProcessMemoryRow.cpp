/*
 * Builds a process sample whose figures are clamped at zero, chooses the memory figure that groups
 * add up and sort by, and picks out browser renderer processes from the text of their name and
 * path.
 */
#include "HiveloCore/Processes/ProcessMemoryRow.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <utility>

namespace hivelo {
namespace {
// Negative rates become 0. NaN also becomes 0, because it fails the comparison: -0.5 gives 0, and
// 3.2 stays 3.2.
double nonNegativeRate(double rate) { return rate >= 0 ? rate : 0; }
}  // namespace

ProcessMemoryRow::ProcessMemoryRow(std::int32_t pid, std::int32_t ppid, std::uint32_t uid, std::string name,
                                   std::string executablePath, std::int64_t physicalFootprintBytes,
                                   std::int64_t residentBytes, std::int64_t lifetimePeakBytes, std::int64_t wiredBytes,
                                   std::int64_t neuralFootprintBytes, std::uint64_t pageInsTotal, double pageInsPerSec,
                                   double cpuPercent, double diskIOBytesPerSec, bool isStopped, bool isOwnUser)
    : id(pid),
      pid(pid),
      ppid(ppid),
      uid(uid),
      name(std::move(name)),
      executablePath(std::move(executablePath)),
      physicalFootprintBytes(physicalFootprintBytes),
      residentBytes(residentBytes),
      lifetimePeakBytes(lifetimePeakBytes < 0 ? 0 : lifetimePeakBytes),
      wiredBytes(wiredBytes < 0 ? 0 : wiredBytes),
      neuralFootprintBytes(neuralFootprintBytes < 0 ? 0 : neuralFootprintBytes),
      pageInsTotal(pageInsTotal),
      pageInsPerSec(nonNegativeRate(pageInsPerSec)),
      cpuPercent(nonNegativeRate(cpuPercent)),
      diskIOBytesPerSec(nonNegativeRate(diskIOBytesPerSec)),
      isStopped(isStopped),
      isOwnUser(isOwnUser) {}

std::int64_t ProcessMemoryRow::effectiveMemoryBytes() const {
    // A footprint of 0 or less falls back to the resident size. For example, a footprint of 0 with
    // a resident size of 40 MB gives 40 MB.
    return physicalFootprintBytes > 0 ? physicalFootprintBytes : residentBytes;
}

bool ProcessMemoryRow::isBrowserRendererProcess() const {
    // Name and path are joined and lowercased once, so each fragment test searches both. A
    // fragment may therefore match in either one.
    const std::string text = quil::unicode::lowercased(name + " " + executablePath);
    auto has = [&](std::string_view fragment) { return text.find(fragment) != std::string::npos; };
    // The split test also matches text such as "helper (gpu renderer)", which contains "helper ("
    // and "renderer)" but not the exact first fragment.
    return has("helper (renderer)") || (has("helper (") && has("renderer)")) || has("webcontent") ||
           has("web content") || has("plugin-container") || has("firefoxcp");
}

}  // namespace hivelo
