#pragma once
// Records checked against the exact JSON object their file holds, in both directions: what
// the encoder writes and what the decoder makes of it. A round trip alone would miss a key
// renamed in both halves, which old files and other programs would no longer match.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pinned_json {

struct PinnedRecord {
    std::string name;
    std::string encoded;
    std::function<bool(const nlohmann::json&)> decodesToRecord;
    std::string literal;
};

// `style` is passed on to toJson and fromJson for records written in more than one date form.
template <class Record, class... Style>
PinnedRecord pinned(std::string name, const Record& record, std::string literal, Style... style) {
    return {std::move(name), record.toJson(style...).dump(),
            [record, style...](const nlohmann::json& json) { return Record::fromJson(json, style...) == record; },
            std::move(literal)};
}

// Key order is not compared: both sides are printed with their keys sorted. Number forms are
// (12 and 12.0 differ), since a reader may be strict about them.
inline void expectPinned(const std::vector<PinnedRecord>& cases) {
    for (const auto& c : cases) {
        const auto literal = nlohmann::json::parse(c.literal);
        EXPECT_EQ(nlohmann::json::parse(c.encoded).dump(), literal.dump()) << c.name;
        try {
            EXPECT_TRUE(c.decodesToRecord(literal)) << c.name << ": the literal decodes to another record";
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.name << ": the literal does not decode: " << error.what();
        }
    }
}

}  // namespace pinned_json
