#pragma once
// The AI settings card's model browser: a collapsible panel titled with the number of models,
// holding a search field, one chip per filter category and the list of matching models. Each
// model is a tile with its name, badges, vendor, summary and chips for its price class, the
// memory it needs and what it can do; the configured model is checked, and a click makes the
// tile's model the configured one.
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quil {

class QuilAIModelCatalogStore;
class QuilAISettingsDisclosureCard;
class QuilAIUnifiedSettingsUIState;

// One small capsule: its text and its tint.
struct QuilAIModelChip {
    std::string text;
    QColor tint;
    bool operator==(const QuilAIModelChip&) const = default;
};

// One model of the list; the whole tile takes clicks.
class QuilAIModelRowTile : public QAbstractButton {
    Q_OBJECT
public:
    QuilAIModelRowTile(QColor accentColor, QWidget* parent = nullptr);

    // `badges` follow the name; `chips` make the last line.
    void setContent(const QuilUnifiedModelRowItem& row, std::vector<QuilAIModelChip> badges,
                    std::vector<QuilAIModelChip> chips, bool selected);
    const QuilUnifiedModelRowItem& row() const { return row_; }
    const std::vector<QuilAIModelChip>& badges() const { return badges_; }
    const std::vector<QuilAIModelChip>& chips() const { return chips_; }
    bool isSelected() const { return selected_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    double layoutChips(double width, std::vector<QRectF>* places) const;

    QColor accent_;
    QuilUnifiedModelRowItem row_;
    std::vector<QuilAIModelChip> badges_;
    std::vector<QuilAIModelChip> chips_;
    bool selected_ = false;
};

class QuilAIModelBrowser : public QWidget {
    Q_OBJECT
public:
    // `language` none follows the interface language.
    QuilAIModelBrowser(QuilAIUnifiedSettingsUIState& uiState, QuilAIModelCatalogStore& catalogStore,
                       QuilAIConfigBinding config, QColor accentColor,
                       std::optional<QuilLanguage> language = std::nullopt, QWidget* parent = nullptr);

    QuilLanguage language() const;
    void setRows(std::vector<QuilUnifiedModelRowItem> rows);
    // Shows the state's, the store's and the configuration's current values now.
    void sync();

    // "Browse & search all models (N models)", N counting every row.
    static std::string title(std::size_t rowCount, QuilLanguage language);
    // What a row costs, in words; local rows are free, the router is economical, else by price.
    static std::string priceClass(const QuilUnifiedModelRowItem& row, QuilLanguage language);
    // "8+ GB RAM" tinted by the fit, else the local size; none for a cloud row without either.
    static std::optional<QuilAIModelChip> memoryChip(const QuilUnifiedModelRowItem& row);
    static QuilAIModelChip priceChip(const QuilUnifiedModelRowItem& row, QuilLanguage language);
    static std::optional<QuilAIModelChip> capabilityChip(const QuilUnifiedModelRowItem& row, QColor accent,
                                                         QuilLanguage language);

    // The parts (tests read and press them); all but the first exist only while the panel is open.
    QuilAISettingsDisclosureCard* disclosure() const { return disclosure_; }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearButton() const { return clear_; }
    const std::vector<QAbstractButton*>& categoryChips() const { return categoryChips_; }
    std::vector<QuilAIModelRowTile*> rowTiles() const;
    QScrollArea* list() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }

private:
    QWidget* buildContent();
    std::string say(std::string_view en, std::string_view tr) const;
    void scheduleSync();

    QuilAIUnifiedSettingsUIState& uiState_;
    QuilAIModelCatalogStore& catalogStore_;
    QuilAIConfigBinding config_;
    QColor accent_;
    std::optional<QuilLanguage> languageOverride_;
    std::vector<QuilUnifiedModelRowItem> rows_;
    QuilSubscription stateSubscription_;
    bool syncPending_ = false;

    QuilAISettingsDisclosureCard* disclosure_ = nullptr;
    QLineEdit* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    std::vector<QAbstractButton*> categoryChips_;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    std::unique_ptr<QuilKeyedRows<std::string, QuilAIModelRowTile, QVBoxLayout>> tiles_;
    QLabel* empty_ = nullptr;
};

}  // namespace quil
