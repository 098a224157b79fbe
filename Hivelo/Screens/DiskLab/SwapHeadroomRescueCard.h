#pragma once
// The disk lab's swap-rescue sub-tab: measures rebuildable caches in the home folder, sets their
// total against the startup volume's free space, and per cache folder offers a reveal and a move
// of its contents to the Trash; a row lives as long as its category stays listed. Everything
// comes from the model; nothing is deleted outright.
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"

#include <memory>
#include <vector>

class QLabel;

namespace quil {
class QuilButton;
}

namespace hivelo {

// One cache category: title, description and path beside its size and buttons, else above them.
class CacheCategoryRow final : public QWidget {
    Q_OBJECT
public:
    explicit CacheCategoryRow(StudioScreenModel& model, QWidget* parent = nullptr);
    // Shows `category` as the model has it now.
    void set(const ReclaimableCacheCategory& category, QColor accent);

    const std::string& id() const { return category_.id; }
    SymbolText* sizeText() const { return size_; }
    MiddleElidedText* path() const { return path_; }
    quil::QuilButton* reveal() const { return reveal_; }
    quil::QuilButton* trash() const { return trash_; }

private:
    StudioScreenModel& model_;
    ReclaimableCacheCategory category_;
    FillingRowOrColumn* arrangement_ = nullptr;
    SymbolText* title_ = nullptr;
    QLabel* description_ = nullptr;
    MiddleElidedText* path_ = nullptr;
    SymbolText* size_ = nullptr;
    quil::QuilButton* reveal_ = nullptr;
    quil::QuilButton* trash_ = nullptr;
};

class SwapHeadroomRescueCard final : public ModelCard {
    Q_OBJECT
public:
    explicit SwapHeadroomRescueCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~SwapHeadroomRescueCard() override;

    quil::QuilButton* scanButton() const { return scan_; }
    // Shown without listed categories.
    QWidget* hint() const { return hint_; }
    QLabel* hintText() const { return hintText_; }
    // Shown with listed categories.
    QWidget* totals() const { return totals_; }
    SymbolText* totalText() const { return total_; }
    SymbolText* freeText() const { return free_; }
    std::vector<CacheCategoryRow*> rows() const;

protected:
    void refresh() override;

private:
    FillingRowOrColumn* header_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    quil::QuilButton* scan_ = nullptr;
    QWidget* hint_ = nullptr;
    QLabel* hintText_ = nullptr;
    QWidget* totals_ = nullptr;
    SymbolText* total_ = nullptr;
    SymbolText* free_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, CacheCategoryRow>> rows_;
};

}  // namespace hivelo
