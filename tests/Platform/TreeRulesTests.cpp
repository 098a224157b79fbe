// The layering rules of the source tree: only the platform layer talks to the operating system,
// its public headers name no system type, only the platform layer and tests reach its backends,
// and no two headers include each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = HIVELO_SOURCE_DIR;

// Everything that is built into a program and is not the platform layer.
constexpr std::array kOutsidePlatform = {"HiveloCore", "QuilKit", "HiveloCLI", "Hivelo", "bench"};

// Operating-system and C-library calls whose names nothing else uses, caught however they are written.
const std::set<std::string_view> kSystemOnlyCalls = {
    "mmap",  "munmap", "mremap",   "madvise", "msync",     "mlock",          "munlock", "lstat",
    "fstat", "fstatat", "statx",   "pread",   "pwrite",    "preadv",         "pwritev", "openat",
    "flock", "fcntl",   "ioctl",   "fsync",   "fdatasync", "ftruncate",      "fallocate", "fchmod",
    "fork",  "vfork",   "execv",   "execve",  "execvp",    "waitpid",        "posix_spawn", "getrandom",
    "sysconf", "readlink", "strerror_r", "strerrordesc_np", "strerrorname_np", "sigaction", "inotify_init1",
};
// Calls whose names are common member names too (File::open, reader.read): caught only in the
// globally qualified form "::open(" the C library calls are written in.
const std::set<std::string_view> kGlobalCalls = {
    "open", "close", "read", "write", "stat", "rename", "unlink", "mkdir", "rmdir", "chmod", "kill",
    "pipe", "poll",  "dup",  "dup2",  "access", "remove", "strerror", "popen",
};
// Library folders outside the C++ standard library that the engine, the kit and the programs may use.
constexpr std::array kAllowedLibraryFolders = {"fmt/", "nlohmann/", "unicode/"};

bool isSource(const fs::path& file) {
    const auto extension = file.extension();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp";
}

std::vector<fs::path> sourcesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> sourcesOutsidePlatform() {
    std::vector<fs::path> files;
    for (const char* folder : kOutsidePlatform) {
        auto more = sourcesIn(kRoot / folder);
        files.insert(files.end(), more.begin(), more.end());
    }
    return files;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string shownPath(const fs::path& file) { return file.lexically_relative(kRoot).generic_string(); }

// The code with comments and the contents of string and character literals blanked out, line
// breaks kept, so that a text about "::open(" is not taken for a call.
std::string codeOnly(std::string_view text) {
    std::string out(text);
    enum class State { code, lineComment, blockComment, string, character, rawString } state = State::code;
    std::string rawEnd;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        auto blank = [&](std::size_t k) {
            if (text[k] != '\n') out[k] = ' ';
        };
        switch (state) {
        case State::code:
            if (c == '/' && next == '/') {
                state = State::lineComment;
                blank(i);
            } else if (c == '/' && next == '*') {
                state = State::blockComment;
                blank(i);
                blank(++i);
            } else if (c == 'R' && next == '"' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                                                 text[i - 1] == '_'))) {
                const std::size_t open = text.find('(', i + 2);
                if (open == std::string_view::npos) break;
                rawEnd = ")" + std::string(text.substr(i + 2, open - i - 2)) + "\"";
                state = State::rawString;
                i = open;
            } else if (c == '"') {
                state = State::string;
            } else if (c == '\'') {
                state = State::character;
            }
            break;
        case State::lineComment:
            if (c == '\n') state = State::code;
            else blank(i);
            break;
        case State::blockComment:
            if (c == '*' && next == '/') {
                blank(i);
                blank(++i);
                state = State::code;
            } else {
                blank(i);
            }
            break;
        case State::string:
        case State::character:
            if (c == '\\') {
                blank(i);
                if (i + 1 < text.size()) blank(++i);
            } else if ((state == State::string && c == '"') || (state == State::character && c == '\'')) {
                state = State::code;
            } else {
                blank(i);
            }
            break;
        case State::rawString:
            if (text.compare(i, rawEnd.size(), rawEnd) == 0) {
                i += rawEnd.size() - 1;
                state = State::code;
            } else {
                blank(i);
            }
            break;
        }
    }
    return out;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "file:line: name" for every call of a listed function in `code`.
std::vector<std::string> systemCallsIn(const std::string& code, const std::string& file) {
    std::vector<std::string> found;
    std::size_t line = 1;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\n') {
            ++line;
            continue;
        }
        if (!isIdentifierChar(code[i]) || (i > 0 && isIdentifierChar(code[i - 1]))) continue;
        std::size_t end = i;
        while (end < code.size() && isIdentifierChar(code[end])) ++end;
        const std::string_view name(code.data() + i, end - i);
        std::size_t after = end;
        while (after < code.size() && (code[after] == ' ' || code[after] == '\t')) ++after;
        const bool called = after < code.size() && code[after] == '(';

        // What stands before the name: nothing, "::" alone (the global namespace), "std::", or a
        // member access or another qualification.
        const bool qualified = i >= 2 && code[i - 1] == ':' && code[i - 2] == ':';
        const bool global = qualified && (i < 3 || !isIdentifierChar(code[i - 3]));
        const bool fromStd = qualified && i >= 5 && code.compare(i - 5, 3, "std") == 0 &&
                             (i < 6 || !isIdentifierChar(code[i - 6]));
        const bool member = (i >= 1 && code[i - 1] == '.') || (i >= 2 && code[i - 2] == '-' && code[i - 1] == '>');

        if (called && !member) {
            const bool systemOnly = kSystemOnlyCalls.contains(name) && (!qualified || global || fromStd);
            const bool globalCall = kGlobalCalls.contains(name) && (global || (fromStd && name != "remove"));
            if (systemOnly || globalCall) found.push_back(file + ":" + std::to_string(line) + ": " + std::string(name));
        }
        i = end - 1;
    }
    return found;
}

struct Include {
    std::string target;
    bool angled = false;
    std::size_t line = 0;
};

std::vector<Include> includesIn(const std::string& text) {
    std::vector<Include> includes;
    std::istringstream in(text);
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
        i = line.find_first_not_of(" \t", i + 7);
        if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) continue;
        const char close = line[i] == '<' ? '>' : '"';
        const std::size_t end = line.find(close, i + 1);
        if (end == std::string::npos) continue;
        includes.push_back({line.substr(i + 1, end - i - 1), line[i] == '<', number});
    }
    return includes;
}

// The C++ standard library, Qt (its headers carry no extension) and the allowed libraries;
// everything else with a ".h" or a folder is a C, POSIX, Linux or other system library's header.
bool allowedOutsidePlatform(std::string_view header) {
    for (std::string_view folder : kAllowedLibraryFolders)
        if (header.starts_with(folder)) return true;
    return header.find('/') == std::string_view::npos && header.find('.') == std::string_view::npos;
}

}  // namespace

TEST(TreeRules, ScannerFindsCallsAndIncludesHoweverTheyAreWritten) {
    // Each line either holds a call the rule is about or one it must let pass.
    struct Case {
        std::string code;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"void* p = ::mmap(nullptr, n, 0, 0, -1, 0);", {"f:1: mmap"}},
        {"int r = munmap (p, n);", {"f:1: munmap"}},
        {"const char* t = strerror_r(e, buf, sizeof buf);", {"f:1: strerror_r"}},
        {"if (::lstat(path.c_str(), &st) != 0) return;", {"f:1: lstat"}},
        {"fd = ::open(file.c_str(), O_RDONLY);", {"f:1: open"}},
        {"(void)::write(2, text.data(), text.size());", {"f:1: write"}},
        {"std::rename(from, to);", {"f:1: rename"}},
        {"x;\n  ::stat(p, &st);", {"f:2: stat"}},
        // Members, other namespaces, texts and comments.
        {"reader.read(buffer, n); file->write(line); fs::rename(a, b);", {}},
        {"bool open(const std::string& url) override;", {}},
        {"platform::dataFiles().mapAnonymous(n); quil::mmapLike(n);", {}},
        {"log(\"::open( failed\"); // ::write(2, ...)\n/* ::mmap( */", {}},
        {"auto s = R\"(::open(x))\"; char c = '(';", {}},
        {"std::remove(v.begin(), v.end(), 0);", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(systemCallsIn(codeOnly(c.code), "f"), c.expected) << c.code;

    const auto includes = includesIn("#include <sys/stat.h>\n  #  include \"platform/files.h\"\n#define X\n");
    ASSERT_EQ(includes.size(), 2u);
    EXPECT_EQ(includes[0].target, "sys/stat.h");
    EXPECT_TRUE(includes[0].angled);
    EXPECT_EQ(includes[1].target, "platform/files.h");
    EXPECT_EQ(includes[1].line, 2u);

    for (std::string_view header : {"vector", "cstring", "QWidget", "fmt/format.h", "unicode/utf8.h", "nlohmann/json.hpp"})
        EXPECT_TRUE(allowedOutsidePlatform(header)) << header;
    for (std::string_view header : {"unistd.h", "sys/mman.h", "fcntl.h", "linux/fs.h", "systemd/sd-bus.h", "xcb/xcb.h",
                                    "string.h", "curl/curl.h"})
        EXPECT_FALSE(allowedOutsidePlatform(header)) << header;
}

TEST(TreeRules, OnlyThePlatformLayerTalksToTheOperatingSystem) {
    const auto files = sourcesOutsidePlatform();
    ASSERT_GT(files.size(), 100u) << "the source tree was not found at " << kRoot;
    std::vector<std::string> offences;
    for (const auto& file : files) {
        const std::string text = contentsOf(file);
        for (const auto& include : includesIn(text)) {
            // Qt hands the kit's widgets X11 events as xcb events; only they may read them.
            const bool kitReadsX11Events = include.target.starts_with("xcb/") && shownPath(file).starts_with("QuilKit/UI/");
            if (include.angled && !allowedOutsidePlatform(include.target) && !kitReadsX11Events)
                offences.push_back(shownPath(file) + ":" + std::to_string(include.line) + ": <" + include.target + ">");
            if (!include.angled && include.target.starts_with("Platform/"))
                offences.push_back(shownPath(file) + ":" + std::to_string(include.line) + ": \"" + include.target +
                                   "\" (the platform layer's backends and fakes)");
        }
        auto calls = systemCallsIn(codeOnly(text), shownPath(file));
        offences.insert(offences.end(), calls.begin(), calls.end());
    }
    EXPECT_TRUE(offences.empty()) << "Ask the platform layer instead:\n" << ::testing::PrintToString(offences);
}

TEST(TreeRules, PublicPlatformHeadersNameNoSystemHeaderNorBackend) {
    const auto headers = sourcesIn(kRoot / "Platform/include/platform");
    ASSERT_FALSE(headers.empty());
    std::vector<std::string> offences;
    for (const auto& header : headers) {
        for (const auto& include : includesIn(contentsOf(header))) {
            const bool systemHeader = include.angled && !allowedOutsidePlatform(include.target);
            const bool backend = !include.angled && !include.target.starts_with("platform/");
            if (systemHeader || backend)
                offences.push_back(shownPath(header) + ":" + std::to_string(include.line) + ": " + include.target);
        }
    }
    EXPECT_TRUE(offences.empty()) << ::testing::PrintToString(offences);
}

TEST(TreeRules, NoTwoHeadersIncludeEachOther) {
    // Headers by the name they are included with: "platform/x.h" for the public platform headers,
    // the path from the source root for the others.
    std::map<std::string, std::set<std::string>> includesOf;
    auto nameOf = [](const fs::path& header) {
        const std::string path = shownPath(header);
        const std::string publicPrefix = "Platform/include/";
        return path.starts_with(publicPrefix) ? path.substr(publicPrefix.size()) : path;
    };
    for (const char* folder : {"Platform", "QuilKit", "HiveloCore", "HiveloCLI", "Hivelo", "bench"}) {
        for (const auto& file : sourcesIn(kRoot / folder)) {
            if (file.extension() == ".cpp") continue;
            auto& targets = includesOf[nameOf(file)];
            for (const auto& include : includesIn(contentsOf(file)))
                if (!include.angled) targets.insert(include.target);
        }
    }
    ASSERT_TRUE(includesOf.contains("platform/files.h"));
    std::vector<std::string> pairs;
    for (const auto& [header, targets] : includesOf) {
        for (const auto& target : targets) {
            auto back = includesOf.find(target);
            if (header < target && back != includesOf.end() && back->second.contains(header))
                pairs.push_back(header + " <-> " + target);
        }
    }
    EXPECT_TRUE(pairs.empty()) << ::testing::PrintToString(pairs);
}

TEST(TreeRules, OnlyTheAIViewsIncludeTheAIServices) {
    // The kit's other widgets and the application stay free of chat, sign-in and token-file code.
    std::vector<std::string> offences;
    for (const char* folder : {"QuilKit/UI", "Hivelo"}) {
        for (const auto& file : sourcesIn(kRoot / folder)) {
            for (const auto& include : includesIn(contentsOf(file)))
                if (!include.angled && (include.target.starts_with("QuilKit/AI/") || include.target.starts_with("QuilKit/AIViews/")))
                    offences.push_back(shownPath(file) + ":" + std::to_string(include.line) + ": " + include.target);
        }
    }
    EXPECT_TRUE(offences.empty()) << ::testing::PrintToString(offences);
}
