// The Rules & Settings tab in a window on X over the view model on the real backends, in a
// temporary home: a click on the "5s" segment makes the sampling loop wait five seconds, and a
// view model started afresh from the same home reads 5 s from the configuration file.
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

std::unique_ptr<hivelo::RAMStudioViewModel> realViewModel(const platform::testing::ScopedHome& home) {
    hivelo::RAMStudioServices::Options options;
    options.telemetryBus = std::make_shared<quil::QuilSuiteTelemetryBus>(quil::QuilSuiteTelemetryBus::defaultBaseDirectory());
    options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", home.path() / "logs", 2'097'152, 5, nullptr);
    return std::make_unique<hivelo::RAMStudioViewModel>(std::make_shared<hivelo::QtMainActorScheduler>(),
                                                        hivelo::RAMStudioServices::make(options));
}

// Clicks the middle of the widget: with xdotool as the server delivers a click, else through Qt.
void click(QWidget& widget) {
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    if (x11test::haveXdotool() &&
        x11test::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}) &&
        x11test::xdotool({QStringLiteral("click"), QStringLiteral("1")}))
        return;
    QTest::mouseClick(&widget, Qt::LeftButton);
}

TEST(SettingsOnX11, TheIntervalSegmentChangesSamplingAndTheConfigurationKeepsIt) {
    REQUIRE_X11();
    platform::testing::ScopedHome home;
    auto vm = realViewModel(home);
    ASSERT_EQ(vm->config().sampleIntervalSeconds, 2.0);
    ASSERT_EQ(vm->samplingInterval(), 2s);
    {
        hivelo::ViewModelScreenModel model(*vm);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new hivelo::SettingsAndRulesView(model);
        layout->addWidget(view);
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWidget* five = view->generalCard()->intervalPicker()->segments()[3];
        view->ensureWidgetVisible(five);
        x11test::settle(200);
        click(*five);
        ASSERT_TRUE(x11test::waitUntil([&] { return vm->config().sampleIntervalSeconds == 5.0; }, 5000));
        EXPECT_EQ(vm->samplingInterval(), 5s);
        EXPECT_TRUE(x11test::waitUntil([&] { return view->generalCard()->intervalPicker()->selected() == 3u; }));
    }
    vm->performSafeShutdownCleanup();
    vm.reset();

    EXPECT_EQ(hivelo::RAMConfigStore().loadConfig().sampleIntervalSeconds, 5.0);
    auto restarted = realViewModel(home);
    EXPECT_EQ(restarted->config().sampleIntervalSeconds, 5.0);
    EXPECT_EQ(restarted->samplingInterval(), 5s);
    restarted->performSafeShutdownCleanup();
}

}  // namespace
