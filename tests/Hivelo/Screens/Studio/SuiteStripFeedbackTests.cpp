// The quick-actions strip in both of its hosts, the studio window and the tray popover: a command
// that went through is shown as news, one that failed as an error, with the strip's own text.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "Hivelo/Screens/Glance/GlanceSurfacesGalleryScenes.h"

#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QTest>

#include <algorithm>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

// One parameter row: which host to build, whether the fake command succeeds, and the exact model
// call its toast must leave.
struct Case {
    const char* name;
    bool popover;
    bool succeeded;
    const char* expected;
};
// Lets gtest print a case by its name alone instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SuiteStripFeedback : public testing::TestWithParam<Case> {};

TEST_P(SuiteStripFeedback, TheToastTellsWhetherTheCommandWentThrough) {
    const Case& c = GetParam();
    FakeStudioScreenModel model;
    screensgallery::fillGlanceFixture(model, quil::QuilLanguage::en);
    model.varnokValue.emplace().problematicCount = 3;
    platform::testing::TempDir folder;
    quil::QuilSuiteCommandBus bus{folder.path()};
    uitest::FakeSuiteEnvironment suite{bus};
    suite.cli = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
    // Replaces the real command run: it ignores the command and the stop token and returns a fixed
    // result, exit code 0 with a start summary on success, or 1 with a not-installed summary on
    // failure.
    suite.runner = [&c](const auto&, std::stop_token) {
        quil::QuilSuiteCommandResult result;
        result.succeeded = c.succeeded;
        result.exitCode = c.succeeded ? 0 : 1;
        result.summary = c.succeeded ? "Scan started" : "Varnok is not installed";
        return result;
    };

    std::unique_ptr<QWidget> view;
    quil::QuilSuiteQuickActionsStrip* strip = nullptr;
    if (c.popover) {
        // The popover gets two callbacks that do nothing, so only its strip is exercised.
        auto popover = std::make_unique<MenuBarRAMPopoverView>(model, [] {}, [] {}, nullptr, suite);
        strip = popover->strip();
        view = std::move(popover);
    } else {
        auto window = std::make_unique<MainRAMStudioView>(model, nullptr, &suite);
        window->resize(1220, 780);
        strip = window->suiteStrip();
        view = std::move(window);
    }
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    // Three settle rounds let pending layout and the strip's chip setup run before the buttons are
    // read.
    for (int i = 0; i < 3; ++i) screenstest::settle();
    ASSERT_NE(strip, nullptr);
    const auto buttons = strip->chipButtons();
    ASSERT_FALSE(buttons.empty());

    // Clicking the first chip sends its command through the fake runner; the wait then polls for
    // up to 5 seconds until any showToast call appears on the model.
    buttons.front()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::any_of(model.calls, [](const std::string& s) { return s.starts_with("showToast:"); }); },
        5000));
    // One click must give exactly one toast, and its recorded text must end in :error or :info as
    // the case expects, for example showToast:Scan started:info.
    EXPECT_EQ(std::ranges::count_if(model.calls, [](const std::string& s) { return s.starts_with("showToast:"); }), 1);
    EXPECT_NE(std::ranges::find(model.calls, std::string(c.expected)), model.calls.end())
        << testing::PrintToString(model.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, SuiteStripFeedback,
    testing::Values(Case{"window_failed", false, false, "showToast:Varnok is not installed:error"},
                    Case{"window_succeeded", false, true, "showToast:Scan started:info"},
                    Case{"popover_failed", true, false, "showToast:Varnok is not installed:error"},
                    Case{"popover_succeeded", true, true, "showToast:Scan started:info"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
