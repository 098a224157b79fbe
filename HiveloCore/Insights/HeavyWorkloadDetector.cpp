/*
 * Scans the memory groups for six known families of heavy workloads and returns at most one
 * insight per family, largest first. Each group first becomes a Candidate holding lower-cased
 * match texts. collect then runs one family's predicate over all candidates, summing memory and
 * process counts with saturation. Families are matched independently, so a group can count in more
 * than one. Each insight carries fixed EN and TR texts, an optional shell command to copy, and the
 * action kind its button performs.
 */
#include "HiveloCore/Insights/HeavyWorkloadDetector.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hivelo {

namespace {

// All thresholds are decimal byte counts compared with >=. 500,000,000 is the combined size of
// every LLM-family group.
constexpr std::int64_t kLLMThreshold = 500'000'000;
constexpr std::int64_t kPythonGroupMinimum = 800'000'000;  // more than 799,999,999
constexpr std::int64_t kContainersThreshold = 800'000'000;
// Summed over all browser groups, not per browser.
constexpr std::int64_t kBrowsersThreshold = 1'200'000'000;
constexpr std::int64_t kElectronThreshold = 1'400'000'000;
// Electron needs both the memory sum and at least this many matched groups.
constexpr std::int64_t kElectronMinimumApps = 2;
constexpr std::int64_t kNodeThreshold = 600'000'000;
constexpr std::int64_t kXcodeThreshold = 1'000'000'000;
// Per-renderer floor for the browser insight. Its text says 150 MB, so keep the two in step.
constexpr std::int64_t kIdleRendererMinimumBytes = 150'000'000;

// A group with its lower-cased texts, worked out once per detection.
struct Candidate {
    // Points into the caller's groups vector, which must outlive the detection.
    const AppMemoryGroup* group;
    std::string matchText;    // display name, a space, bundle identifier
    std::string lowerName;    // display name alone
    bool isBrowser;
};

// Plain substring search with no word boundaries, so 'code' also matches 'xcode'.
bool containsAny(const std::string& text, std::initializer_list<std::string_view> fragments) {
    return std::any_of(fragments.begin(), fragments.end(),
                       [&](std::string_view f) { return text.find(f) != std::string::npos; });
}

struct Family {
    // Points into the candidates vector, which is fully built before any collect call and never
    // resized after.
    std::vector<const Candidate*> matched;
    std::int64_t memory = 0;
    std::int64_t processes = 0;
};

Family collect(const std::vector<Candidate>& candidates, const std::function<bool(const Candidate&)>& matches) {
    Family family;
    for (const auto& c : candidates) {
        if (!matches(c)) continue;
        family.matched.push_back(&c);
        // Saturating adds hold a huge sum at the int64 maximum instead of wrapping.
        family.memory = saturatingAdd(family.memory, c.group->effectiveMemoryBytes());
        family.processes = saturatingAdd(family.processes, static_cast<std::int64_t>(c.group->processCount()));
    }
    return family;
}

}  // namespace

std::vector<HeavyWorkloadInsight> HeavyWorkloadDetector::detect(const std::vector<AppMemoryGroup>& groups) {
    std::vector<Candidate> candidates;
    candidates.reserve(groups.size());
    for (const auto& g : groups) {
        // Example: display name 'Big App' with no bundle identifier gives matchText 'big app '
        // with a trailing space, and lowerName 'big app'.
        candidates.push_back({&g, quil::unicode::lowercased(g.displayName + " " + g.bundleIdentifier.value_or("")),
                              quil::unicode::lowercased(g.displayName), g.isBrowserApp()});
    }

    std::vector<HeavyWorkloadInsight> insights;

    // Local AI runners; a Python process counts only when it is big enough to hold a model.
    Family llm = collect(candidates, [](const Candidate& c) {
        // Example: a 'python' group of 700,000,000 bytes is skipped, while an 'ollama' group
        // counts at any size.
        return containsAny(c.matchText, {"ollama", "llama-server", "lm studio", "mlx", "vllm"}) ||
               (c.matchText.find("python") != std::string::npos &&
                c.group->effectiveMemoryBytes() >= kPythonGroupMinimum);
    });
    if (llm.memory >= kLLMThreshold) {
        // Looks at display names only, so a match carried by a bundle identifier alone does not
        // pick the 'ollama ps' variant.
        bool ollama = std::any_of(llm.matched.begin(), llm.matched.end(), [](const Candidate* c) {
            return c->lowerName.find("ollama") != std::string::npos;
        });
        // With a group whose name contains 'ollama', the copied command is 'ollama ps'. Otherwise
        // it is a ps/grep listing over several runner names.
        if (ollama)
            insights.emplace_back(
                "llm-runners", "Local AI / LLM & ML Runtimes", "Yerel Yapay Zeka / LLM & ML Süreçleri", llm.memory,
                llm.processes,
                "Unload idle LLM weights from memory immediately with `ollama ps` / `ollama stop`.",
                "Kullanılmayan LLM ağırlıklarını bellekten anında boşaltmak için `ollama ps` / "
                "`ollama stop` kullanın.",
                "ollama ps", HeavyWorkloadActionKind::copyCommand);
        else
            insights.emplace_back(
                "llm-runners", "Local AI / LLM & ML Runtimes", "Yerel Yapay Zeka / LLM & ML Süreçleri", llm.memory,
                llm.processes,
                "Local AI / Python models hold large memory working sets; stop idle model servers when finished.",
                "Yerel AI / Python modelleri geniş bellek çalışma alanı tutar; kullanılmayan model sunucularını "
                "durdurun.",
                "ps -eo pid,rss,command | grep -iE 'ollama|llama|mlx|python' | head -n 10",
                HeavyWorkloadActionKind::copyCommand);
    }

    Family containers = collect(candidates, [](const Candidate& c) {
        return containsAny(c.matchText,
                           {"docker", "orbstack", "colima", "limactl", "podman", "virtualization", "utm", "parallels"});
    });
    // 'utm' is a bare substring too, so any name or bundle identifier containing it joins this
    // family.
    if (containers.memory >= kContainersThreshold)
        insights.emplace_back(
            "containers-vms", "Containers & Linux VMs", "Konteynerler / Sanal Makineler", containers.memory,
            containers.processes,
            "Stop unused containers in Hulvane or lower the Linux VM RAM cap in Docker/OrbStack/Colima.",
            "Kullanılmayan konteynerleri Hulvane üzerinden durdurun veya Docker/OrbStack/Colima VM RAM üst sınırını "
            "düşürün.",
            "docker ps --format 'table {{.Names}}\\t{{.Status}}'", HeavyWorkloadActionKind::openHulvane);

    Family browsers = collect(candidates, [](const Candidate& c) { return c.isBrowser; });
    if (browsers.memory >= kBrowsersThreshold) {
        // Counts renderers at or above 150,000,000 bytes across every matched browser group,
        // passing an empty audio set.
        std::int64_t idleRenderers = 0;
        for (const Candidate* c : browsers.matched)
            idleRenderers += static_cast<std::int64_t>(
                c->group->freezableIdleBrowserRendererProcesses(kIdleRendererMinimumBytes, ActiveAudioProcessSet::empty())
                    .size());
        // At least one such renderer offers the one-click tab freeze, with the count in the text.
        // With none, the button falls back to opening App Freezer.
        if (idleRenderers >= 1)
            insights.emplace_back(
                "chromium-browsers", "Web Browsers & Heavy Tabs", "Web Tarayıcıları & Ağır Sekmeler", browsers.memory,
                browsers.processes,
                "Freeze " + std::to_string(idleRenderers) +
                    " idle heavy tab renderer(s) (>= 150 MB) in one click while keeping your browser UI & active "
                    "audio tabs alive.",
                "Tarayıcı arayüzünü ve ses çalan sekmeleri bozmadan " + std::to_string(idleRenderers) +
                    " ağır pasif sekme renderer sürecini (>= 150 MB) tek tıkla dondurabilirsiniz.",
                std::nullopt, HeavyWorkloadActionKind::freezeBrowserTabs);
        else
            insights.emplace_back(
                "chromium-browsers", "Web Browsers & Heavy Tabs", "Web Tarayıcıları & Ağır Sekmeler", browsers.memory,
                browsers.processes,
                "Expand browser rows in App Freezer to freeze individual heavy renderer tabs without closing them.",
                "Uygulama Dondurucu'da tarayıcı satırını genişleterek sekmeleri kapatmadan tekil ağır renderer "
                "süreçlerini dondurabilirsiniz.",
                std::nullopt, HeavyWorkloadActionKind::openAppFreezer);
    }

    // Each Electron app carries its own Chromium; one alone is just an app, several add up.
    Family electron = collect(candidates, [](const Candidate& c) {
        // Browsers are left out so their memory is not added to both the browser and Electron
        // families.
        if (c.isBrowser) return false;
        // A group counts when any child process name, lower-cased, contains 'helper (renderer)'.
        bool renderer = std::any_of(c.group->childProcesses.begin(), c.group->childProcesses.end(),
                                    [](const ProcessMemoryRow& row) {
                                        return quil::unicode::lowercased(row.name).find("helper (renderer)") !=
                                               std::string::npos;
                                    });
        return renderer || containsAny(c.matchText, {"slack", "discord", "teams", "figma", "notion", "obsidian",
                                                     "code", "cursor", "postman"});
    });
    const auto electronApps = static_cast<std::int64_t>(electron.matched.size());
    // Example: one app at 3,000,000,000 bytes gives no insight. Two apps at 800,000,000 and
    // 700,000,000 sum to 1,500,000,000 and give '(2 apps)'.
    if (electron.memory >= kElectronThreshold && electronApps >= kElectronMinimumApps)
        insights.emplace_back(
            "electron-cluster", "Electron Desktop Apps (" + std::to_string(electronApps) + " apps)",
            "Electron Masaüstü Uygulamaları (" + std::to_string(electronApps) + " uyg.)", electron.memory,
            electron.processes,
            "Each Electron app embeds its own Chromium engine. Freeze idle chat/doc apps in App Freezer for instant "
            "Swap relief.",
            "Her Electron uygulaması kendi Chromium motorunu taşır. Pasif sohbet/not uygulamalarını dondurarak anında "
            "RAM açabilirsiniz.",
            std::nullopt, HeavyWorkloadActionKind::openAppFreezer);

    // By display name only: "node" must be the whole name, so Nodemon and bundle ids stay out.
    Family node = collect(candidates, [](const Candidate& c) {
        // Fragments are tested against the display name alone, so 'bun' also matches any name
        // containing it, such as 'bundler'.
        return c.lowerName == "node" || containsAny(c.lowerName, {"bun", "deno", "webpack", "vite", "next-server"});
    });
    if (node.memory >= kNodeThreshold)
        insights.emplace_back(
            "node-dev", "Node.js / JS Dev Runtimes", "Node.js / Geliştirici Sunucuları", node.memory, node.processes,
            "Forgotten background dev servers hold heap RAM indefinitely; stop unused terminals or cap with "
            "NODE_OPTIONS.",
            "Arka planda unutulan dev sunucular RAM tutmaya devam eder; kullanılmayanları kapatın veya "
            "`--max-old-space-size` ile sınırlayın.",
            "ps -eo pid,rss,command | grep -E 'node|vite|next' | head -n 10", HeavyWorkloadActionKind::copyCommand);

    // Matches on display name and bundle identifier together.
    Family xcode = collect(candidates, [](const Candidate& c) {
        return containsAny(c.matchText, {"xcode", "sourcekit", "swift-frontend"});
    });
    if (xcode.memory >= kXcodeThreshold)
        insights.emplace_back(
            "xcode-toolchain", "Xcode & Swift Compilers", "Xcode & Swift Derleyici", xcode.memory, xcode.processes,
            "Clean stale DerivedData in Swap Space Rescue so Xcode indexing & Linux Swap stay fast.",
            "Swap Alanı Kurtarıcı ile eski DerivedData önbelleğini temizleyerek hem SSD hem bellek yükünü hafifletin.",
            std::nullopt, HeavyWorkloadActionKind::openDiskLab);

    // Stable sort, so families with equal totals keep their detection order: LLM, containers,
    // browsers, Electron, Node, Xcode.
    std::stable_sort(insights.begin(), insights.end(), [](const HeavyWorkloadInsight& a, const HeavyWorkloadInsight& b) {
        return a.totalMemoryBytes > b.totalMemoryBytes;
    });
    return insights;
}

}  // namespace hivelo
