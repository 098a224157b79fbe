#include "platform/icu_library.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace platform::icu {
namespace {

#define HIVELO_STRINGIFY_(x) #x
#define HIVELO_STRINGIFY(x) HIVELO_STRINGIFY_(x)

// The major version in the name of the file a handle was opened from ("libicuuc.so.72.1" -> "72");
// empty when it has none (an unversioned link that does not resolve to a versioned file).
std::string majorVersionOf(void* handle) {
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    char resolved[PATH_MAX];
    std::string path = ::realpath(map->l_name, resolved) ? resolved : map->l_name;
    const auto marker = path.rfind(".so.");
    if (marker == std::string::npos) return {};
    std::string major;
    for (std::size_t i = marker + 4; i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i) major += path[i];
    return major;
}

// The installed library of this name: the major version the kit was built against first, then
// whatever the unversioned name leads to (ICU's C API is stable across versions).
void* openLibrary(const char* stem, const std::string& major) {
    const std::string base = std::string(stem) + ".so";
    if (!major.empty())
        if (void* handle = ::dlopen((base + "." + major).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    return ::dlopen(base.c_str(), RTLD_NOW | RTLD_LOCAL);
}

struct Resolver {
    void* handle;
    const std::string& suffix;
    template <typename F>
    bool operator()(const char* name, F& function) const {
        function = reinterpret_cast<F>(::dlsym(handle, (name + suffix).c_str()));
        return function != nullptr;
    }
};

const Library* open() {
    void* common = openLibrary("libicuuc", HIVELO_STRINGIFY(U_ICU_VERSION_MAJOR_NUM));
    if (!common) return nullptr;
    // A distribution's ICU puts its major version after every C name ("u_charType_72"); one built
    // without renaming does not.
    std::string major = majorVersionOf(common);
    std::string suffix;
    if (!::dlsym(common, "u_charType")) {
        if (major.empty()) return nullptr;
        suffix = "_" + major;
    }
    void* i18n = openLibrary("libicui18n", major);
    if (!i18n) return nullptr;
    static Library table;
    const Resolver uc{common, suffix}, in{i18n, suffix};
    const bool ok = uc("u_strFromUTF8", table.strFromUTF8) &&
                    uc("u_strFromUTF8WithSub", table.strFromUTF8WithSub) &&
                    uc("u_strToUTF8", table.strToUTF8) &&
                    uc("u_strToUTF8WithSub", table.strToUTF8WithSub) &&
                    uc("u_strToLower", table.strToLower) &&
                    uc("u_strCaseCompare", table.strCaseCompare) &&
                    uc("u_charType", table.charType) &&
                    uc("u_hasBinaryProperty", table.hasBinaryProperty) &&
                    uc("u_isUWhiteSpace", table.isUWhiteSpace) &&
                    uc("utf8_prevCharSafeBody", table.utf8PrevCharSafeBody) &&
                    uc("unorm2_getNFCInstance", table.getNFCInstance) &&
                    uc("unorm2_normalize", table.normalize) &&
                    uc("unorm2_isNormalized", table.isNormalized) &&
                    uc("utext_openUTF8", table.textOpenUTF8) &&
                    uc("utext_close", table.textClose) &&
                    uc("ubrk_open", table.breakOpen) &&
                    uc("ubrk_close", table.breakClose) &&
                    uc("ubrk_setUText", table.breakSetUText) &&
                    uc("ubrk_first", table.breakFirst) &&
                    uc("ubrk_next", table.breakNext) &&
                    uc("uloc_getDefault", table.localeGetDefault) &&
                    in("ucol_open", table.collatorOpen) &&
                    in("ucol_close", table.collatorClose) &&
                    in("ucol_setStrength", table.collatorSetStrength) &&
                    in("ucol_strcoll", table.collatorCompare);
    return ok ? &table : nullptr;
}

}  // namespace

const Library* library() {
    static const Library* const opened = open();
    return opened;
}

}  // namespace platform::icu
