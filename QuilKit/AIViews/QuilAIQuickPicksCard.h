#pragma once
// The AI settings card's quick model choice: up to four tiles (an automatic router, a fast and
// cheap model, the most capable model, a free model on this computer), each shown only when the
// card's rows hold a model for it, and a badge naming the model in use. A tile press writes the
// tile's model into the configuration.
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;

namespace quil {

class QuilAIModelCatalogStore;

// One tile: title and badge, a two-line description, the model's name at the bottom.
class QuilAIQuickPickTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 84;
    QuilAIQuickPickTile(QColor accentColor, QWidget* parent = nullptr);

    // `selected` shows "✓ Selected" (in `selectedBadge`) in success instead of the badge.
    void setContent(QString title, QString badge, QColor badgeTint, QString description, QString modelName,
                    bool selected, QString selectedBadge);
    QString title() const { return title_; }
    QString shownBadge() const { return selected_ ? selectedBadge_ : badge_; }
    QColor shownBadgeColor() const;
    QString description() const { return description_; }
    QString modelName() const { return modelName_; }
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QColor accent_;
    QString title_, badge_, description_, modelName_, selectedBadge_;
    QColor badgeTint_;
    bool selected_ = false;
};

class QuilAIQuickPicksCard : public QWidget {
    Q_OBJECT
public:
    enum class Pick { automatic, fastAndEconomical, mostCapable, freeLocal };

    // `language` none follows the interface language.
    QuilAIQuickPicksCard(QuilAIModelCatalogStore& catalogStore, QuilAIConfigBinding config, QColor accentColor,
                         std::optional<QuilLanguage> language = std::nullopt, QWidget* parent = nullptr);

    QuilLanguage language() const;
    // The card's rows, in their order; the tiles and the badge are worked out from them.
    void setRows(std::vector<QuilUnifiedModelRowItem> rows);
    // Shows the configuration's current model now.
    void sync();

    // The tiles shown, in grid order, and which pick each stands for.
    const std::vector<QuilAIQuickPickTile*>& tiles() const { return tiles_; }
    const std::vector<Pick>& picks() const { return shownPicks_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* activeBadge() const { return active_; }

private:
    std::string say(std::string_view en, std::string_view tr) const;

    QuilAIModelCatalogStore& catalogStore_;
    QuilAIConfigBinding config_;
    QColor accent_;
    std::optional<QuilLanguage> languageOverride_;
    std::vector<QuilUnifiedModelRowItem> rows_;
    std::vector<QuilUnifiedModelRowItem> tileRows_;
    std::vector<Pick> shownPicks_;
    std::vector<QuilAIQuickPickTile*> tiles_;
    // One tile per kind of pick, made when the pick first shows.
    std::array<QuilAIQuickPickTile*, 4> pickTiles_{};

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* active_ = nullptr;
    QGridLayout* grid_ = nullptr;
};

}  // namespace quil
