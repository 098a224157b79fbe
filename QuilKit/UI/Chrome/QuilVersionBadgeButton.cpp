/*
 * Makes the version badge clickable. A private button subclass draws the badge through
 * QuilVersionBadge's static painting, and each click calls present, which builds a window-modal
 * dialog around a new QuilVersionAndLogsView. The dialog deletes itself on close and is held
 * through a QPointer, so sheet_ turns null once it is gone, and isPresented, sheetView and dismiss
 * then see no sheet. The optional feedback button sits beside the badge in the same row.
 */
#include "QuilKit/UI/Chrome/QuilVersionBadgeButton.h"

#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Chrome/QuilVersionBadge.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quil {
namespace {

class BadgeButton final : public QAbstractButton {
public:
    BadgeButton(QuilAppVersion version, bool showBuild) : version_(std::move(version)), showBuild_(showBuild) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QSizeF s = QuilVersionBadge::size(version_, showBuild_);
        return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
    }

protected:
    // Fills the whole button rect rather than centring; with the fixed size policy that rect is
    // the size hint. While pressed, the badge is drawn at 70% opacity.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isDown()) painter.setOpacity(0.7);
        QuilVersionBadge::paint(painter, QRectF(rect()), version_, showBuild_);
    }

private:
    QuilAppVersion version_;
    bool showBuild_;
};

}  // namespace

QuilVersionBadgeButton::QuilVersionBadgeButton(std::string appName, QuilAppVersion version, QuilAppLogger* logger,
                                               QuilProductPalette palette, QuilLanguage language, bool showBuild,
                                               bool showFeedbackButton, QWidget* parent,
                                               QuilVersionAndLogsView::Services services)
    : QWidget(parent),
      appName_(std::move(appName)),
      version_(std::move(version)),
      logger_(logger ? *logger : QuilAppLogger::shared(appName_)),
      palette_(palette),
      language_(language),
      services_(std::move(services)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    badge_ = new BadgeButton(version_, showBuild);
    // The tooltip names the build even when the badge itself hides it.
    badge_->setToolTip(QString::fromStdString(tooltip(version_, language_)));
    layout->addWidget(badge_);
    if (showFeedbackButton) {
        feedback_ = new QuilFeedbackButton(appName_, version_, QuilFeedbackKind::feature, language_,
                                           QuilFeedbackButtonStyle::compactIcon, std::nullopt,
                                           services_.opener ? *services_.opener : QuilURLOpener::system());
        layout->addWidget(feedback_);
    }
    connect(badge_, &QAbstractButton::clicked, this, [this] { present(); });
}

QAbstractButton* QuilVersionBadgeButton::feedbackButton() const {
    // qobject_cast gives null when no feedback button was made, so the method returns null in that
    // case.
    auto* f = qobject_cast<QuilFeedbackButton*>(feedback_);
    return f ? f->button() : nullptr;
}

std::string QuilVersionBadgeButton::tooltip(const QuilAppVersion& version, QuilLanguage language) {
    // For example, shortVersion "1.4.2" and build "100" give "v1.4.2 (100)".
    const std::string v = "v" + version.shortVersion + " (" + version.buildNumber + ")";
    return quilText("Version " + v + " \u2014 Click to view Release History & Logs",
                    "Sürüm " + v + " \u2014 Sürüm Geçmişi ve Logları görmek için tıklayın", std::nullopt, language);
}

bool QuilVersionBadgeButton::isPresented() const { return sheet_ && sheet_->isVisible(); }

QuilVersionAndLogsView* QuilVersionBadgeButton::sheetView() const {
    // Searches the dialog's children recursively; returns null while no sheet exists.
    return sheet_ ? sheet_->findChild<QuilVersionAndLogsView*>() : nullptr;
}

void QuilVersionBadgeButton::present() {
    // A visible sheet is left as it is, so repeated clicks open only one sheet.
    if (isPresented()) return;
    // A new presentation starts from fresh state.
    if (sheet_) sheet_->deleteLater();
    auto* sheet = new QDialog(window());
    // Closing deletes the dialog, and sheet_ is a QPointer, so it then reads as null.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(kSheetMinimumSize);
    sheet->setWindowTitle(QString::fromStdString(QuilVersionAndLogsView::title(appName_, language_)));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The close handler holds this guard, so a call after the dialog is deleted does nothing.
    QPointer<QDialog> guard(sheet);
    // The fallback release list passed here is empty, so without a release-log record for this
    // program the release list has nothing to show.
    auto* view = new QuilVersionAndLogsView(appName_, version_, logger_, palette_, language_, {},
                                            [guard] {
                                                if (guard) guard->close();
                                            },
                                            services_);
    layout->addWidget(view);
    sheet_ = sheet;
    sheet->show();
}

void QuilVersionBadgeButton::dismiss() {
    // Closing deletes the dialog; with no sheet, nothing happens.
    if (sheet_) sheet_->close();
}

}  // namespace quil
