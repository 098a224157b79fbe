// Gallery scenes of the window chrome, the floating panel and the version sheet.
#include "GalleryScenes.h"
#include "GalleryMemoryFeedbackScenes.h"

#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Chrome/QuilFloatingPanelController.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Chrome/QuilUnifiedHeaderBar.h"
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarFrame.h"
#include "QuilKit/UI/Chrome/QuilVersionAndLogsView.h"
#include "QuilKit/UI/Chrome/QuilVersionBadge.h"
#include "QuilKit/UI/Chrome/QuilVersionBadgeButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace gallery {
namespace {

using namespace quil;

// Builds a label with no parent, whose text colour is set through the WindowText palette role. The
// caller must add it to a layout or parent so that it is owned and freed.
QLabel* textLabel(const QString& text, double size, QuilFontWeight weight, QColor color) {
    auto* label = new QLabel(text);
    label->setFont(ui::font(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

}  // namespace

// Nests a header row (brand mark, title, language menu, feedback button) and a body card inside a
// titlebar frame that fills a ground background. The window is returned with no parent, so the
// caller owns it and must delete it.
QWidget* buildStudioWindow() {
    auto* window = new QuilGroundBackground(kPalette);
    window->setObjectName(QStringLiteral("studio"));
    window->resize(kStudioSize);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(10);
    rowLayout->addWidget(new QuilBrandMark(22, QuilBrandMarkStyle::app(QuilAppIdentity::hivelo)));
    rowLayout->addWidget(textLabel(QStringLiteral("Hivelo"), 15, QuilFontWeight::semibold,
                                   ui::color(QuilGlassTokens::textPrimary)));
    // The stretch pushes the language and feedback buttons to the trailing edge of the header.
    rowLayout->addStretch(1);
    // The language callback does nothing, so picking a language here changes nothing.
    rowLayout->addWidget(new QuilLanguageMenuButton(QuilLanguage::en, [](QuilLanguage) {}));
    rowLayout->addWidget(new QuilFeedbackButton("Hivelo", {"1.4.2", "142"}, QuilFeedbackKind::feature,
                                                QuilLanguage::en, QuilFeedbackButtonStyle::compactIcon));
    column->addWidget(new QuilUnifiedHeaderBar(row, QuilUnifiedTitlebarMetrics::standardHeight, 16, 8, Qt::transparent));

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 8, 16, 16);
    auto* label = textLabel(QStringLiteral("Memory pressure is normal"), 13, QuilFontWeight::regular,
                            ui::color(QuilGlassTokens::textPrimary));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bodyLayout->addWidget(new QuilGlassCard(16, 14, label));
    // A stretch factor of 1 gives the body all spare height below the header bar.
    column->addWidget(body, 1);

    auto* frame = new QuilUnifiedTitlebarFrame(QuilUnifiedTitlebarMode::unifiedHeader,
                                               QuilUnifiedTitlebarMetrics::fullscreenLeadingMargin,
                                               QuilUnifiedTitlebarMetrics::trafficLightGap, content);
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame);
    return window;
}

QImage studioChromeScene() {
    QWidget* window = buildStudioWindow();
    // With this attribute, show() runs polish and layout without putting a window on screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // Making the window active means its active-state look is what gets rendered.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    QImage image = render(*window);
    delete window;
    return image;
}

// The outer widget is translucent, so only the glass card paints. The stretch keeps both labels at
// the top of the card.
QWidget* buildPanelContent() {
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(textLabel(QStringLiteral("RAM 62 %  ·  Swap 1.2 GB"), 15, QuilFontWeight::semibold,
                           ui::color(QuilGlassTokens::textPrimary)));
    v->addWidget(textLabel(QStringLiteral("Pressure normal · 3 apps frozen"), 11, QuilFontWeight::regular,
                           ui::color(QuilGlassTokens::textSecondary)));
    v->addStretch(1);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QuilGlassCard(16, 18, inner));
    return content;
}

QImage floatingPanelScene() {
    // The image is filled with transparent first, so any pixels the background leaves unpainted
    // stay clear.
    QImage image(kPanelScreen.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QuilGroundBackground::paint(painter, QRectF(kPanelScreen), kPalette, Qt::LeftToRight);
    // Guides through the middle of the available area.
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
    const QPointF mid = QRectF(kPanelScreen).center();
    painter.drawLine(QPointF(0, mid.y()), QPointF(kPanelScreen.width(), mid.y()));
    painter.drawLine(QPointF(mid.x(), 0), QPointF(mid.x(), kPanelScreen.height()));

    // The controller is local, so it is destroyed when the function returns, after hide() has run.
    QuilFloatingPanelController controller(kPanelSize, false, [] {});
    controller.show(true, std::nullopt, [] { return buildPanelContent(); });
    QApplication::processEvents();
    const QPointF origin = QuilFloatingPanelController::centredTopLeft(QRectF(kPanelScreen), QSizeF(kPanelSize));
    // Draws the panel into the same painter at the top-left that centredTopLeft computes from
    // kPanelScreen and kPanelSize, rather than at the panel's own window position.
    controller.panel()->render(&painter, origin.toPoint(), QRegion(), QWidget::DrawChildren);
    controller.hide();
    // The painter has to end before the image it paints on is returned.
    painter.end();
    return image;
}

QImage versionSheetScene(QuilLanguage language, int width) {
    // The temporary directory and its log files are removed when logs goes out of scope. The view
    // is deleted before that, and before the logger.
    QTemporaryDir logs;
    // The size limit works out to 2 × 1024 × 1024 = 2,097,152 bytes.
    QuilAppLogger logger("Hivelo", std::filesystem::path(logs.path().toStdString()), 2 * 1024 * 1024, 5,
                         [] { return QuilAppVersion{"1.4.2", "142"}; });
    // The five entries cover the debug, info, warn and error levels, and one error is long enough
    // to span more than one line.
    logger.debug("Sampled 412 processes in 38 ms", "sampler");
    logger.info("Hivelo v1.4.2 (142) launched", "lifecycle");
    logger.warn("Memory pressure rose to warning while 3 applications were frozen", "pressure");
    logger.error("Pool file could not be grown: no space left on device (the volume keeps 5 GB free for swap, "
                 "so the pool stops here)",
                 "pools");
    logger.info("Offload wave 2 of 4 finished", "offload");

    QuilVersionAndLogsServices services;
    // Resources come from the test fixtures directory, so the sheet does not depend on any
    // installed app bundle.
    services.resourcesDirectory = std::filesystem::path(TEST_FIXTURES_DIR) / "version-sheet";
    auto* view = new QuilVersionAndLogsView("Hivelo", {"1.4.2", "142"}, logger, kPalette, language, {},
                                            [] {}, services);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(width, 600);
    view->show();
    QApplication::processEvents();
    // As tall as its page wants to be at this width, so the whole sheet shows.
    if (auto* scroll = view->findChild<QScrollArea*>(); scroll && scroll->widget()) {
        // If the page reports no height for this width (zero or less), its size hint's height is
        // used instead.
        int h = scroll->widget()->heightForWidth(width);
        if (h <= 0) h = scroll->widget()->sizeHint().height();
        view->resize(width, h);
        QApplication::processEvents();
        // The sheet grows in 20-pixel steps for at most 20 steps, 400 pixels in all, and stops
        // early once the vertical scroll bar is hidden. For example, a 900-pixel start with the
        // bar still visible tries 920, 940 and so on.
        for (int i = 0; i < 20 && scroll->verticalScrollBar()->isVisible(); ++i) {
            view->resize(width, view->height() + 20);
            QApplication::processEvents();
        }
        // A scroll bar shown while the page was measured narrower stays until the sheet is taller than
        // the page; once it is gone, the sheet takes the page's own height.
        view->resize(width, scroll->widget()->heightForWidth(width));
        QApplication::processEvents();
    }
    QImage image = render(*view);
    delete view;
    return image;
}

// Uses English and the shared sheet width, so gallery callers need no arguments.
QImage versionSheetScene() { return versionSheetScene(QuilLanguage::en, kVersionSheetWidth); }

// The badges are placed with move() instead of a layout, at fixed origins inside a root of fixed
// size. Unlike the other scenes, nothing here is shown or flushed before rendering. Each badge is
// a child of root, so deleting root frees them.
QImage versionBadgesScene() {
    auto* root = new QuilGroundBackground(kPalette);
    root->setFixedSize(kBadgeSceneSize);
    const QuilAppVersion version{"1.4.2", "142"};
    // The two badges differ only in the boolean flag passed to the constructor.
    auto* withBuild = new QuilVersionBadge(version, true, root);
    withBuild->move(kBadgeWithBuildOrigin);
    auto* plain = new QuilVersionBadge(version, false, root);
    plain->move(kBadgeOrigin);
    auto* button = new QuilVersionBadgeButton("Hivelo", version, nullptr, kPalette, QuilLanguage::en, false, true, root);
    button->move(kBadgeButtonOrigin);
    QImage image = render(*root);
    delete root;
    return image;
}

}  // namespace gallery
