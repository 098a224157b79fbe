/*
 * Resolves the catalogue's bilingual texts and lists for a language, falling back to the other
 * language when one side is empty. JSON coding and hashing go through catalogCoding, which walks
 * the fields that forEachField lists.
 */
#include "QuilKit/AI/QuilAILocalizedText.h"

#include "QuilKit/AI/QuilAICatalogCoding.h"

namespace quil {

namespace {

// Returns a reference into the object, valid only while it lives. Example: tr empty, en "Fast",
// Turkish asked for, gives "Fast"; when both sides are empty the result is empty.
template <class T>
const T& pick(const T& turkish, const T& english, QuilLanguage language) {
    if (language == QuilLanguage::tr) return turkish.empty() ? english : turkish;
    return english.empty() ? turkish : english;
}

}  // namespace

const std::string& QuilAILocalizedText::resolved(QuilLanguage language) const { return pick(tr, en, language); }

nlohmann::ordered_json QuilAILocalizedText::toJson() const { return catalogCoding::encodeValue(*this); }

QuilAILocalizedText QuilAILocalizedText::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAILocalizedText>(json, "a localised text");
}

const std::vector<std::string>& QuilAILocalizedList::resolved(QuilLanguage language) const {
    return pick(tr, en, language);
}

nlohmann::ordered_json QuilAILocalizedList::toJson() const { return catalogCoding::encodeValue(*this); }

QuilAILocalizedList QuilAILocalizedList::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAILocalizedList>(json, "a localised list");
}

}  // namespace quil

// The hash specialisations sit outside namespace quil, as std::hash must be specialised in std.
std::size_t std::hash<quil::QuilAILocalizedText>::operator()(const quil::QuilAILocalizedText& text) const noexcept {
    return quil::catalogCoding::hashValue(text);
}

std::size_t std::hash<quil::QuilAILocalizedList>::operator()(const quil::QuilAILocalizedList& list) const noexcept {
    return quil::catalogCoding::hashValue(list);
}
