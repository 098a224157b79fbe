/*
 * Builds the studio main window once, at construction, with the command menu bar and the central
 * widget made by the factory, and keeps it for the process's life, because closing it does not
 * delete it. Menu titles are closures over the view model, so each label is read from vm.t
 * whenever it is needed rather than fixed here. A reopen notification queues reopenStudioWindow on
 * this object's event loop. The destructor unregisters that observer before it deletes the window.
 */
#include "Hivelo/Shell/HiveloApp.h"

#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/UI/Desktop/QuilWindowActivation.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>

namespace hivelo {

HiveloApp::HiveloApp(HiveloAppDelegate& delegate, StudioContentFactory content, QObject* parent)
    : QObject(parent), delegate_(delegate), content_(std::move(content)) {
    RAMStudioViewModel& vm = delegate_.viewModel();
    // The language getter captures vm by reference, so it stays valid only while the delegate that
    // owns the view model does.
    menu_ = std::make_unique<quil::QuilAppMenuController>(
        "Hivelo", [&vm] { return vm.language(); }, nullptr, nullptr, std::vector<quil::QuilMenuElement>{},
        std::nullopt, std::vector<quil::QuilCustomMenu>{quil::QuilCustomMenu(std::string("Hivelo"), commandMenuItems())},
        "w", Qt::ControlModifier);

    auto* window = new QMainWindow;
    window->setObjectName(QString::fromLatin1(quil::QuilWindowActivation::kStudioObjectName));
    window->setWindowTitle(QString::fromUtf8(kStudioWindowTitle));
    // With delete-on-close off, closing the window only hides it, so window_ stays non-null and
    // reopenStudioWindow can show the same widget again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMenuBar(menu_->mainMenu());
    // An empty factory, or one that returns null, leaves the window with no central widget, and
    // the minimum content size is then never set.
    if (content_) {
        QWidget* central = content_(vm);
        if (central) {
            central->setMinimumSize(kMinimumContentSize);
            window->setCentralWidget(central);
        }
    }
    window->resize(kDefaultSize);
    window_ = window;

    // The token is kept so the destructor can unregister the handler. Queuing defers the show
    // until control returns to the event loop, and the QPointer guard drops a call that was queued
    // just before this object was destroyed.
    reopenToken_ = quil::QuilNotificationCenter::shared().addObserver(
        quil::QuilWindowActivation::kReopenStudioWindowNotification,
        [this, guard = QPointer<HiveloApp>(this)](std::string_view, const std::any&) {
            // Posted on the GUI thread by the delegate; handled after the poster returns.
            QMetaObject::invokeMethod(
                this,
                [guard] {
                    if (guard) guard->reopenStudioWindow();
                },
                Qt::QueuedConnection);
        });
    delegate_.installQuitHandling();
}

HiveloApp::~HiveloApp() {
    // Unregistering first means no new reopen can be queued against a window that is about to be
    // deleted.
    quil::QuilNotificationCenter::shared().removeObserver(reopenToken_);
    // The window has no QObject parent, so it is deleted here; if it is already gone, data() is
    // null and deleting null does nothing.
    delete window_.data();
}

std::vector<quil::QuilMenuElement> HiveloApp::commandMenuItems() {
    using quil::QuilMenuElement;
    RAMStudioViewModel* vm = &delegate_.viewModel();
    // Wraps each string pair in a callable evaluated on demand, so a change of language shows up
    // in the labels without rebuilding the menu.
    auto title = [vm](const char* en, const char* tr) -> QuilMenuElement::Title {
        return [vm, en, tr] { return vm->t(en, tr); };
    };
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    return {
        QuilMenuElement::item(title("Smart RAM Offload (Gentle)", "Ak\u0131ll\u0131 RAM A\u00e7 (Nazik)"), "m", ctrlAlt,
                              {}, {}, false,
                              [vm] { vm->runOffload(OffloadMode::gentleFreeze, RAMStudioViewModel::kSuiteGentleOffloadMB); }),
        QuilMenuElement::item(title("Thaw All Frozen Apps", "Donmu\u015f T\u00fcm Uygulamalar\u0131 Uyand\u0131r"), "f",
                              ctrlAlt, {}, {}, false, [vm] { vm->thawAllFrozenApps(); }),
        QuilMenuElement::item(title("Show / Hide Floating RAM HUD", "Y\u00fczen RAM HUD'\u0131 G\u00f6ster / Gizle"), "h",
                              ctrlAlt, {}, {}, false, [this] { delegate_.viewModel().toggleFloatingHUD(); }),
        QuilMenuElement::divider(),
        QuilMenuElement::item(title("Pause / Resume Telemetry", "\u0130zlemeyi Duraklat / Devam Et"), "p", ctrlShift, {},
                              {}, false, [vm] { vm->togglePause(); }),
        QuilMenuElement::item(title("Export CSV History\u2026", "CSV Ge\u00e7mi\u015fi D\u0131\u015fa Aktar\u2026"), "e",
                              ctrlShift, {}, {}, false, [this] { exportHistoryCSV(); }),
    };
}

void HiveloApp::exportHistoryCSV() {
    RAMStudioViewModel& vm = delegate_.viewModel();
    const QString suggested = QDir::home().filePath(QStringLiteral("hivelo-telemetry.csv"));
    const QString chosen = QFileDialog::getSaveFileName(
        window_, QString::fromStdString(vm.t("Export CSV History", "CSV Ge\u00e7mi\u015fi D\u0131\u015fa Aktar")),
        suggested, QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog returns an empty string, so nothing is exported.
    if (chosen.isEmpty()) return;
    vm.exportHistoryCSV(std::filesystem::path(chosen.toStdString()));
}

void HiveloApp::reopenStudioWindow() {
    // The view model is told the window is visible before the null check, so it is told even when
    // the window no longer exists.
    delegate_.viewModel().setStudioWindowVisible(true);
    if (!window_) return;
    window_->show();
    quil::QuilWindowActivation::bringStudioWindowToFront();
}

}  // namespace hivelo
