/*
 * Checks HeavyWorkloadDetector::detect. It sorts application groups into workload families by
 * display name, bundle id or renderer child processes. It then totals each family's memory and
 * process count, keeps the families that reach their threshold, and returns one insight per
 * family, largest total first. Each insight carries English and Turkish texts, an optional shell
 * command and the action offered to the user. The last test covers the action an insight takes
 * when none is given, and the JSON names of the action kinds.
 */
#include "HiveloCore/Insights/HeavyWorkloadDetector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace hivelo;

namespace {

AppMemoryGroup group(std::string displayName, std::int64_t footprint, std::optional<std::string> bundle = std::nullopt,
                     int processes = 1) {
    // The counter lives across every test in the file, so ids and pids depend on call order. Each
    // group gets a new id and a lead pid ten above the previous one, so with ten processes or
    // fewer the pid ranges of two groups never overlap.
    static int nextID = 0;
    AppMemoryGroup g;
    g.id = "g" + std::to_string(++nextID);
    g.displayName = std::move(displayName);
    g.bundleIdentifier = std::move(bundle);
    g.totalFootprintBytes = footprint;
    g.leadPID = 100 + nextID * 10;
    for (int i = 0; i < processes; ++i) g.pids.push_back(g.leadPID + i);
    return g;
}

// The CPU value is what marks a renderer as busy. Everything else is a plain row with equal
// footprint and resident size.
ProcessMemoryRow child(std::int32_t pid, std::string name, std::int64_t footprint, double cpu = 0) {
    return ProcessMemoryRow(pid, 1, 1000, std::move(name), "", footprint, footprint, 0, 0, 0, 0, 0, cpu, 0, false,
                            true);
}

std::vector<std::string> idsOf(const std::vector<HeavyWorkloadInsight>& insights) {
    std::vector<std::string> ids;
    for (const auto& i : insights) ids.push_back(i.id);
    return ids;
}

}  // namespace

TEST(HeavyWorkloadDetector, FamilyThresholdsAndMatching) {
    struct Case {
        const char* name;
        std::vector<AppMemoryGroup> groups;
        std::vector<std::string> ids;
    };
    // Most thresholds are tried at their value and one byte below: LLM runners at 500,000,000,
    // containers and Python at 800,000,000, Node at 600,000,000, Xcode at 1,000,000,000 and
    // browsers at 1,200,000,000. Electron apps need at least two; the pairs here total
    // 1,400,000,000, and one byte less fails. Node must be the whole name, vite may appear
    // anywhere, and a node bundle id never counts.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"no family", {group("Calculator", 5'000'000'000, "org.gnome.Calculator")}, {}},
        {"ollama at 600 MB", {group("Ollama", 600'000'000)}, {"llm-runners"}},
        {"llm runners below 500 MB", {group("llama-server", 499'999'999)}, {}},
        {"llm by bundle id", {group("Runner", 500'000'000, "ai.vllm.server")}, {"llm-runners"}},
        {"python at 700 MB is not a model", {group("Python", 700'000'000)}, {}},
        {"python above 799,999,999 is", {group("Python", 800'000'000)}, {"llm-runners"}},
        {"containers at the threshold", {group("Docker Desktop", 800'000'000)}, {"containers-vms"}},
        {"containers below", {group("podman", 799'999'999)}, {}},
        {"browsers below", {group("Google Chrome", 1'199'999'999)}, {}},
        {"browsers at", {group("Firefox", 1'200'000'000)}, {"chromium-browsers"}},
        {"one electron app is just an app", {group("Slack", 2'000'000'000)}, {}},
        {"two electron apps", {group("Slack", 700'000'000), group("Discord", 700'000'000)}, {"electron-cluster"}},
        {"two electron apps below", {group("Slack", 700'000'000), group("Notion", 699'999'999)}, {}},
        {"node by whole name", {group("node", 600'000'000)}, {"node-dev"}},
        {"node below", {group("Node", 599'999'999)}, {}},
        {"nodemon is not node", {group("Nodemon", 900'000'000)}, {}},
        {"node bundle id never counts", {group("Runner", 900'000'000, "org.nodejs.node")}, {}},
        {"vite in the name", {group("vite dev", 600'000'000)}, {"node-dev"}},
        {"xcode at", {group("swift-frontend", 1'000'000'000)}, {"xcode-toolchain"}},
        {"xcode below", {group("SourceKitService", 999'999'999)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(HeavyWorkloadDetector::detect(c.groups)), c.ids);
    }
}

TEST(HeavyWorkloadDetector, InsightTextsCommandsAndActions) {
    // Three processes in one Ollama group are summed into the insight. Because the name says
    // ollama, it gets the ollama-specific tip and offers ollama ps to copy.
    auto ollama = HeavyWorkloadDetector::detect({group("Ollama", 600'000'000, std::nullopt, 3)});
    ASSERT_EQ(ollama.size(), 1u);
    EXPECT_EQ(ollama[0],
              HeavyWorkloadInsight(
                  "llm-runners", "Local AI / LLM & ML Runtimes", "Yerel Yapay Zeka / LLM & ML Süreçleri", 600'000'000,
                  3,
                  "Unload idle LLM weights from memory immediately with `ollama ps` / `ollama stop`.",
                  "Kullanılmayan LLM ağırlıklarını bellekten anında boşaltmak için `ollama ps` / `ollama stop` "
                  "kullanın.",
                  "ollama ps", HeavyWorkloadActionKind::copyCommand));

    // Matched by bundle id only: no display name says ollama, so the generic tip and ps command.
    auto python = HeavyWorkloadDetector::detect(
        {group("Python", 800'000'000, std::nullopt, 2), group("Runner", 100'000'000, "com.ollama.helper")});
    // The helper, matched only by its bundle id, adds 100,000,000 bytes and one process to
    // Python's 800,000,000 and two. Alone it would fall below the 500,000,000 runner threshold.
    ASSERT_EQ(python.size(), 1u);
    EXPECT_EQ(python[0].totalMemoryBytes, 900'000'000);
    EXPECT_EQ(python[0].processCount, 3);
    EXPECT_EQ(python[0].tipEN, "Local AI / Python models hold large memory working sets; stop idle model servers when finished.");
    EXPECT_EQ(python[0].tipTR,
              "Yerel AI / Python modelleri geniş bellek çalışma alanı tutar; kullanılmayan model sunucularını durdurun.");
    EXPECT_EQ(python[0].shellCommand, "ps -eo pid,rss,command | grep -iE 'ollama|llama|mlx|python' | head -n 10");

    auto containers = HeavyWorkloadDetector::detect({group("OrbStack", 900'000'000)});
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0].categoryTR, "Konteynerler / Sanal Makineler");
    EXPECT_EQ(containers[0].shellCommand, "docker ps --format 'table {{.Names}}\\t{{.Status}}'");
    // The C++ literal \\t is a backslash followed by t. find confirms that no real tab character
    // reached the command.
    EXPECT_EQ(containers[0].shellCommand->find('\t'), std::string::npos) << "backslash and t, not a tab";
    EXPECT_EQ(containers[0].actionKind, HeavyWorkloadActionKind::openHulvane);

    auto electron = HeavyWorkloadDetector::detect({group("Slack", 700'000'000), group("Discord", 700'000'000)});
    ASSERT_EQ(electron.size(), 1u);
    // The category names state how many member apps they cover, here two. This family has no
    // command, so its action opens the app freezer.
    EXPECT_EQ(electron[0].categoryEN, "Electron Desktop Apps (2 apps)");
    EXPECT_EQ(electron[0].categoryTR, "Electron Masaüstü Uygulamaları (2 uyg.)");
    EXPECT_EQ(electron[0].shellCommand, std::nullopt);
    EXPECT_EQ(electron[0].actionKind, HeavyWorkloadActionKind::openAppFreezer);

    // Bun at 600,000,000 bytes falls in the Node family and is offered the node-oriented ps
    // command to copy.
    auto node = HeavyWorkloadDetector::detect({group("bun", 600'000'000)});
    ASSERT_EQ(node.size(), 1u);
    EXPECT_EQ(node[0].tipTR,
              "Arka planda unutulan dev sunucular RAM tutmaya devam eder; kullanılmayanları kapatın veya "
              "`--max-old-space-size` ile sınırlayın.");
    EXPECT_EQ(node[0].shellCommand, "ps -eo pid,rss,command | grep -E 'node|vite|next' | head -n 10");
    EXPECT_EQ(node[0].actionKind, HeavyWorkloadActionKind::copyCommand);

    // Xcode at 1,500,000,000 points to the disk lab and carries no command.
    auto xcode = HeavyWorkloadDetector::detect({group("Xcode", 1'500'000'000)});
    ASSERT_EQ(xcode.size(), 1u);
    EXPECT_EQ(xcode[0].categoryEN, "Xcode & Swift Compilers");
    EXPECT_EQ(xcode[0].actionKind, HeavyWorkloadActionKind::openDiskLab);
    EXPECT_EQ(xcode[0].shellCommand, std::nullopt);
}

TEST(HeavyWorkloadDetector, BrowserTabsAndElectronRenderers) {
    // Three idle renderers of at least 150 MB over two browsers; the lead, a busy one and a small
    // one do not count.
    auto chrome = group("Google Chrome", 900'000'000, "com.google.Chrome", 1);
    // Only 7001 (exactly 150,000,000), 7002 and Firefox's 7101 count. The row on the lead pid is
    // skipped, 7003 is one byte short, and 7004 is busy with a CPU value of 30.
    chrome.childProcesses = {child(chrome.leadPID, "Google Chrome Helper (Renderer)", 400'000'000),
                             child(7001, "Google Chrome Helper (Renderer)", 150'000'000),
                             child(7002, "Google Chrome Helper (Renderer)", 300'000'000),
                             child(7003, "Google Chrome Helper (Renderer)", 149'999'999),
                             child(7004, "Google Chrome Helper (Renderer)", 500'000'000, 30.0)};
    auto firefox = group("Firefox", 300'000'000);
    firefox.childProcesses = {child(7101, "Web Content", 200'000'000)};
    // Chrome's 900,000,000 plus Firefox's 300,000,000 make 1,200,000,000, exactly the browser
    // threshold. Chrome's renderer helpers do not pull it into the Electron family.
    auto tabs = HeavyWorkloadDetector::detect({chrome, firefox});
    ASSERT_EQ(tabs.size(), 1u) << "a browser renderer never makes a browser count as an Electron app";
    EXPECT_EQ(tabs[0].id, "chromium-browsers");
    EXPECT_EQ(tabs[0].tipEN,
              "Freeze 3 idle heavy tab renderer(s) (>= 150 MB) in one click while keeping your browser UI & active "
              "audio tabs alive.");
    EXPECT_EQ(tabs[0].tipTR,
              "Tarayıcı arayüzünü ve ses çalan sekmeleri bozmadan 3 ağır pasif sekme renderer sürecini (>= 150 MB) "
              "tek tıkla dondurabilirsiniz.");
    EXPECT_EQ(tabs[0].actionKind, HeavyWorkloadActionKind::freezeBrowserTabs);

    // A browser with no idle heavy renderers still counts at 1,300,000,000. It gets the app
    // freezer and a tip about expanding browser rows, instead of a tab-freeze count.
    auto quiet = HeavyWorkloadDetector::detect({group("Brave Browser", 1'300'000'000)});
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_EQ(quiet[0].actionKind, HeavyWorkloadActionKind::openAppFreezer);
    EXPECT_EQ(quiet[0].tipEN,
              "Expand browser rows in App Freezer to freeze individual heavy renderer tabs without closing them.");

    // An app with a renderer helper is Electron-style whatever its name.
    auto editor = group("Editor", 800'000'000);
    editor.childProcesses = {child(7201, "Editor Helper (Renderer)", 100'000'000)};
    // Editor's 800,000,000 and Obsidian's 700,000,000 form the cluster. The process count is
    // Editor's one pid plus Obsidian's four; the child row adds nothing.
    auto cluster = HeavyWorkloadDetector::detect({editor, group("Obsidian", 700'000'000, std::nullopt, 4)});
    ASSERT_EQ(cluster.size(), 1u);
    EXPECT_EQ(cluster[0].id, "electron-cluster");
    EXPECT_EQ(cluster[0].processCount, 5);
}

TEST(HeavyWorkloadDetector, LargestFirstAndOneGroupInSeveralFamilies) {
    // Families come out largest total first: Xcode's 1,500,000,000 before Docker's 900,000,000.
    // Xcode with Slack makes an Electron cluster of 1,400,000,000 that sorts ahead of Xcode's own
    // 1,000,000,000. Equal totals keep the fixed family order, containers before Xcode.
    EXPECT_EQ(idsOf(HeavyWorkloadDetector::detect({group("Docker", 900'000'000), group("Xcode", 1'500'000'000)})),
              (std::vector<std::string>{"xcode-toolchain", "containers-vms"}));
    // "Xcode" holds "code": with another Electron-style app it counts in both families.
    EXPECT_EQ(idsOf(HeavyWorkloadDetector::detect({group("Xcode", 1'000'000'000), group("Slack", 400'000'000)})),
              (std::vector<std::string>{"electron-cluster", "xcode-toolchain"}));
    // Equal totals keep the family order.
    EXPECT_EQ(idsOf(HeavyWorkloadDetector::detect({group("Xcode", 1'000'000'000), group("Docker", 1'000'000'000)})),
              (std::vector<std::string>{"containers-vms", "xcode-toolchain"}));
}

TEST(HeavyWorkloadInsight, ActionKindDefaultsFromTheCommand) {
    // With no explicit action, a shell command makes the insight copyCommand and no command makes
    // it openAppFreezer. JSON names are the enumerator names exactly; a capitalised spelling
    // decodes to nothing.
    EXPECT_EQ(HeavyWorkloadInsight("x", "", "", 0, 0, "", "", "ls").actionKind, HeavyWorkloadActionKind::copyCommand);
    EXPECT_EQ(HeavyWorkloadInsight("x", "", "", 0, 0, "", "", std::nullopt).actionKind,
              HeavyWorkloadActionKind::openAppFreezer);
    EXPECT_EQ(toJson(HeavyWorkloadActionKind::freezeBrowserTabs), "freezeBrowserTabs");
    EXPECT_EQ(heavyWorkloadActionKindFromJson("openHulvane"), HeavyWorkloadActionKind::openHulvane);
    EXPECT_EQ(heavyWorkloadActionKindFromJson("OpenHulvane"), std::nullopt);
}
