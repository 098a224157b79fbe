#pragma once
// The language choice as a drop-down picker with an optional title: following the system
// language, a divider, then the 37 languages by English name. Choosing behaves exactly as the
// language menu does (QuilLanguageMenuButton).
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;

namespace quil {

class QuilLanguagePickerState;

class QuilLanguagePicker : public QWidget {
    Q_OBJECT
public:
    using SelectHandler = std::function<void(QuilLanguage)>;

    static constexpr int kMinimumWidth = 190;
    static constexpr int kMaximumWidth = 260;

    // Without a title it reads "Language" / "Dil". Without showTitle the picker stands alone,
    // 190 to 260 points wide.
    QuilLanguagePicker(std::optional<std::string> title, QuilLanguage language, bool showTitle, SelectHandler onSelect,
                       QWidget* parent = nullptr);

    const std::string& title() const { return title_; }
    QuilLanguage language() const { return language_; }
    bool showTitle() const { return showTitle_; }
    void setLanguage(QuilLanguage language);
    bool isFollowingSystem() const;

    QComboBox* comboBox() const { return combo_; }
    QLabel* titleLabel() const { return label_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    void selectCurrent();
    void chosen(int index);

    std::string title_;
    QuilLanguage language_;
    bool showTitle_;
    SelectHandler onSelect_;
    QuilLanguagePickerState* state_;
    QLabel* label_;
    QComboBox* combo_;
};

}  // namespace quil
