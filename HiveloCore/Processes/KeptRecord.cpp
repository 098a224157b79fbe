#include "HiveloCore/Processes/KeptRecord.h"

#include "platform/errors.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

namespace hivelo {

KeptRecordsText keptRecordsText(const std::vector<KeptRecord>& kept) {
    // Records kept for the same reason (and error) share one clause.
    struct Clause {
        KeptRecord::Reason reason;
        int errnoCode;
        std::vector<std::int32_t> pids;
    };
    std::vector<Clause> clauses;
    for (const auto& record : kept) {
        auto same = [&](const Clause& c) { return c.reason == record.reason && c.errnoCode == record.errnoCode; };
        auto it = std::find_if(clauses.begin(), clauses.end(), same);
        if (it == clauses.end()) it = clauses.insert(clauses.end(), Clause{record.reason, record.errnoCode, {}});
        it->pids.push_back(record.pid);
    }
    KeptRecordsText text;
    for (const auto& clause : clauses) {
        const bool one = clause.pids.size() == 1;
        const std::string pids = fmt::format("{}", fmt::join(clause.pids, ", "));
        const std::string subject = (one ? "PID " : "PIDs ") + pids;
        const std::string recordedEN = one ? "is still recorded" : "are still recorded";
        const std::string recordedTR = one ? "kaydı korunuyor" : "kayıtları korunuyor";
        std::string en;
        std::string tr;
        switch (clause.reason) {
        case KeptRecord::Reason::hidden:
            en = fmt::format("{} cannot be checked from here and {}", subject, recordedEN);
            tr = fmt::format("PID {} buradan denetlenemiyor, {}", pids, recordedTR);
            break;
        case KeptRecord::Reason::refused: {
            const std::string error = platform::errnoDescription(clause.errnoCode);
            en = fmt::format("{} could not be resumed ({}) and {}", subject, error, recordedEN);
            tr = fmt::format("PID {} uyandırılamadı ({}), {}", pids, error, recordedTR);
            break;
        }
        case KeptRecord::Reason::anotherUser:
            en = fmt::format("{} now {} to another user and {}", subject, one ? "belongs" : "belong", recordedEN);
            tr = fmt::format("PID {} artık başka bir kullanıcıya ait, {}", pids, recordedTR);
            break;
        }
        if (!text.en.empty()) {
            text.en += "; ";
            text.tr += "; ";
        }
        text.en += en;
        text.tr += tr;
    }
    return text;
}

std::vector<std::int32_t> keptPIDs(const std::vector<KeptRecord>& kept) {
    std::vector<std::int32_t> pids;
    pids.reserve(kept.size());
    for (const auto& record : kept) pids.push_back(record.pid);
    return pids;
}

}  // namespace hivelo
