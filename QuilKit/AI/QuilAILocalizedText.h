#pragma once
// A text, or a list of texts, of the model catalogue in Turkish and English.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quil {

struct QuilAILocalizedText {
    std::string tr;
    std::string en;

    // Turkish asks for the Turkish text, every other language for the English one; an empty
    // text gives way to the other.
    const std::string& resolved(QuilLanguage language) const;

    bool operator==(const QuilAILocalizedText&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("tr", self.tr);
        visit("en", self.en);
    }

    nlohmann::ordered_json toJson() const;
    // Strict; throws platform::json::DecodeError naming the failing field.
    static QuilAILocalizedText fromJson(const nlohmann::json& json);
};

// Strengths and limitations of a model.
struct QuilAILocalizedList {
    std::vector<std::string> tr;
    std::vector<std::string> en;

    // As for a text; a list without items counts as empty.
    const std::vector<std::string>& resolved(QuilLanguage language) const;

    bool operator==(const QuilAILocalizedList&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("tr", self.tr);
        visit("en", self.en);
    }

    nlohmann::ordered_json toJson() const;
    static QuilAILocalizedList fromJson(const nlohmann::json& json);
};

}  // namespace quil

template <>
struct std::hash<quil::QuilAILocalizedText> {
    std::size_t operator()(const quil::QuilAILocalizedText& text) const noexcept;
};
template <>
struct std::hash<quil::QuilAILocalizedList> {
    std::size_t operator()(const quil::QuilAILocalizedList& list) const noexcept;
};
