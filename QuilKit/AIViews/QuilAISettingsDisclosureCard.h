#pragma once
// The AI settings card's collapsible panel: a glass card whose whole header row (chevron and
// title) opens and closes it. The content is made when the panel first opens and hidden while it
// is closed.
#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quil {

class QuilAISettingsDisclosureCard : public QWidget {
    Q_OBJECT
public:
    using ContentBuilder = std::function<QWidget*()>;

    QuilAISettingsDisclosureCard(ContentBuilder content, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    // Shows the content (built the first time) or hides it; announces nothing.
    void setExpanded(bool expanded);
    void setTitle(const QString& title);
    QString title() const { return title_; }

    QAbstractButton* header() const { return header_; }
    // None until the first opening.
    QWidget* content() const { return content_; }

signals:
    // A click on the header asks for the other state; the owner decides through setExpanded.
    void toggleRequested(bool expand);

private:
    ContentBuilder build_;
    QString title_;
    QAbstractButton* header_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
};

}  // namespace quil
