#pragma once
// A record that a thaw kept without resuming its process, and why. The process is still
// stopped and its record is all that can resume it later, so it stays until a thaw can.
#include <cstdint>
#include <string>
#include <vector>

namespace hivelo {

struct KeptRecord {
    enum class Reason {
        hidden,       // ours, but /proc will not show it to this program: it cannot be checked from here
        refused,      // the system refused SIGCONT to the recorded process itself (`errnoCode`)
        anotherUser,  // the recorded process itself, now another user's: not ours to signal
    };
    std::int32_t pid = 0;
    Reason reason = Reason::hidden;
    int errnoCode = 0;  // refused: the error of the SIGCONT

    bool operator==(const KeptRecord&) const = default;
};

struct KeptRecordsText {
    std::string en;
    std::string tr;
};

// What was kept, one clause per reason in the order first met ("PID 5 cannot be checked from here
// and is still recorded; PIDs 6, 7 could not be resumed (Operation not permitted) and are still
// recorded"), in English and Turkish, without a final full stop.
KeptRecordsText keptRecordsText(const std::vector<KeptRecord>& kept);

// The pids, in their order.
std::vector<std::int32_t> keptPIDs(const std::vector<KeptRecord>& kept);

}  // namespace hivelo
