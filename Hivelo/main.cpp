// The windowed application: one instance per user session, the delegate with its view model,
// the studio window and the event loop. Termination signals end it through the same clean-up
// as Quit, on the event loop.
#include "Hivelo/Screens/Glance/FloatingRAMHUDView.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/Shell/HiveloApp.h"
#include "Hivelo/Shell/HiveloAppDelegate.h"
#include "Hivelo/ViewModel/KitMainActorBridge.h"
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/UI/Desktop/QuilAppInstance.h"
#include "QuilKit/UI/Desktop/QuilPasteboard.h"
#include "QuilKit/UI/Look/QuilWheelGuard.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QPointer>

#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hivelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Hivelo"));
    QApplication::setDesktopFileName(QStringLiteral("com.nivaro.Hivelo"));
    quil::ui::installWheelGuard(app);

    // A second launch asks the first to bring its window back and ends before starting the engine.
    QPointer<hivelo::HiveloAppDelegate> delegatePointer;
    quil::QuilAppInstance instance("Hivelo", [&delegatePointer] {
        if (delegatePointer) delegatePointer->applicationShouldHandleReopen();
    });
    if (instance.role() == quil::QuilAppInstance::Role::secondary) return 0;

    auto scheduler = std::make_shared<hivelo::QtMainActorScheduler>();
    quil::QuilScopedMainActorBinding mainActor(std::make_shared<hivelo::KitMainActorBridge>(scheduler));

    hivelo::HiveloAppDelegate::Options options;
    options.scheduler = scheduler;
    options.services = hivelo::RAMStudioServices::make();
    // The screens read the view model through this binding; it outlives every view, which the
    // delegate's panels and windows own.
    std::unique_ptr<hivelo::ViewModelScreenModel> screenModel;
    options.hudContent = [&screenModel](hivelo::RAMStudioViewModel&, std::function<void()> onOpenStudio,
                                        std::function<void()> onClose) -> QWidget* {
        return new hivelo::FloatingRAMHUDView(*screenModel, std::move(onOpenStudio), std::move(onClose));
    };
    options.trayPopoverContent = [&screenModel](std::function<void()> onOpenStudio, QWidget* parent) -> QWidget* {
        // Quit goes through the application's quit guard like the menu's.
        return new hivelo::MenuBarRAMPopoverView(*screenModel, std::move(onOpenStudio), [] { QApplication::quit(); },
                                                 parent);
    };
    hivelo::HiveloAppDelegate delegate(std::move(options));
    delegatePointer = &delegate;
    screenModel = std::make_unique<hivelo::ViewModelScreenModel>(delegate.viewModel());
    delegate.viewModel().setPasteboard(
        std::shared_ptr<quil::QuilPasteboard>(&quil::QuilPasteboard::general(), [](quil::QuilPasteboard*) {}));

    hivelo::HiveloApp application(delegate, [&screenModel](hivelo::RAMStudioViewModel&) -> QWidget* {
        return new hivelo::MainRAMStudioView(*screenModel);
    });

    std::string whyNot;
    auto signalWatch = platform::watchTerminationSignals(
        [&delegate](int) {
            QMetaObject::invokeMethod(&delegate, [&delegate] { delegate.terminateForSystemRequest(); },
                                      Qt::QueuedConnection);
        },
        &whyNot);
    if (!signalWatch) std::cerr << "Hivelo: termination signals end the program at once: " << whyNot << '\n';

    delegate.applicationDidFinishLaunching();
    const int status = QApplication::exec();
    // Ends before the delegate: a signal from now on has its default action again.
    signalWatch.reset();
    return status;
}
