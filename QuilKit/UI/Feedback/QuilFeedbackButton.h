#pragma once
// The kit's way to feedback: a small button that opens the maker's feedback page in the browser
// with the application, its version, the kind of feedback and the system filled in. Two looks:
// a compact icon capsule for headers and a labelled glass pill for cards; both carry the same
// tooltip and open the same page.
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Services/QuilFeedbackKind.h"
#include "QuilKit/Services/QuilURLOpener.h"

#include <QWidget>

#include <optional>
#include <string>

class QAbstractButton;

namespace quil {

enum class QuilFeedbackButtonStyle { compactIcon, labeledPill };

class QuilFeedbackButton : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSymbol = "bubble.left.and.exclamationmark.bubble.right";

    // `baseURL` replaces the feedback website's address for this button; none leaves it to the
    // feedback service. The page opens through `opener`.
    QuilFeedbackButton(std::string appName, QuilAppVersion version, QuilFeedbackKind kind, QuilLanguage language,
                       QuilFeedbackButtonStyle style, std::optional<std::string> baseURL = std::nullopt,
                       QuilURLOpener& opener = QuilURLOpener::system(), QWidget* parent = nullptr);

    const std::string& appName() const { return appName_; }
    const QuilAppVersion& version() const { return version_; }
    QuilFeedbackKind kind() const { return kind_; }
    QuilLanguage language() const { return language_; }
    QuilFeedbackButtonStyle style() const { return style_; }
    const std::optional<std::string>& baseURL() const { return baseURL_; }
    void setLanguage(QuilLanguage language);

    // The control that takes the click.
    QAbstractButton* button() const { return button_; }

    static std::string tooltip(QuilLanguage language);
    static std::string caption(QuilLanguage language);

private:
    void open();
    void applyTexts();

    std::string appName_;
    QuilAppVersion version_;
    QuilFeedbackKind kind_;
    QuilLanguage language_;
    QuilFeedbackButtonStyle style_;
    std::optional<std::string> baseURL_;
    QuilURLOpener& opener_;
    QAbstractButton* button_ = nullptr;
};

}  // namespace quil
