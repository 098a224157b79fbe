/*
 * Writes a desktop entry or an executable script for the suite tests, using the shared text-file
 * writer.
 */
#include "QuilKit/Suite/SuiteTestSupport.h"

#include "Platform/testing/test_support.h"

namespace suite_test {

void writeDesktopEntry(const std::filesystem::path& folder, quil::QuilSuiteApp app,
                       const std::filesystem::path& program) {
    // Exec quotes the program path and adds %U, so a path containing spaces still works as a
    // single argument.
    platform::testing::writeTextFile(folder / (quil::suiteApp::bundleIdentifier(app) + ".desktop"),
                                     "[Desktop Entry]\nType=Application\nName=" + std::string(quil::rawValue(app)) +
                                         "\nExec=\"" + program.string() + "\" %U\n");
}

void writeExecutable(const std::filesystem::path& file, const std::string& script) {
    platform::testing::writeTextFile(file, script);
    // 0755 lets the bus run the script as a tool.
    std::filesystem::permissions(file, std::filesystem::perms(0755));
}

}  // namespace suite_test
