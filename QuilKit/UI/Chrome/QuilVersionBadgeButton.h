#pragma once
// The version badge as a button that opens the "Version & Logs" sheet by itself (a window-modal
// dialog of at least 720 × 560 holding QuilVersionAndLogsView), optionally followed by a compact
// feedback button. Its tooltip always names the build.
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Chrome/QuilVersionAndLogsView.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace quil {

class QuilVersionBadgeButton : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSheetMinimumSize{720, 560};

    // `logger` none: the shared logger for appName.
    QuilVersionBadgeButton(std::string appName, QuilAppVersion version, QuilAppLogger* logger,
                           QuilProductPalette palette, QuilLanguage language, bool showBuild, bool showFeedbackButton,
                           QWidget* parent = nullptr, QuilVersionAndLogsView::Services services = {});

    QAbstractButton* badgeButton() const { return badge_; }
    QAbstractButton* feedbackButton() const;
    bool isPresented() const;
    QDialog* sheet() const { return sheet_; }
    QuilVersionAndLogsView* sheetView() const;

    static std::string tooltip(const QuilAppVersion& version, QuilLanguage language);

    void present();
    void dismiss();

private:
    std::string appName_;
    QuilAppVersion version_;
    QuilAppLogger& logger_;
    QuilProductPalette palette_;
    QuilLanguage language_;
    QuilVersionAndLogsView::Services services_;
    QAbstractButton* badge_;
    QWidget* feedback_ = nullptr;
    QPointer<QDialog> sheet_;
};

}  // namespace quil
