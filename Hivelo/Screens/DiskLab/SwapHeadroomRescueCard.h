#pragma once
// The disk lab's swap-rescue sub-tab: measures rebuildable caches in the home folder, sets their
// total against the startup volume's free space, and per cache folder offers a reveal and a move
// of its contents to the Trash. Everything comes from the model; nothing is deleted outright.
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"

#include <vector>

namespace quil {
class QuilButton;
}

namespace hivelo {

class SwapHeadroomRescueCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    explicit SwapHeadroomRescueCard(StudioScreenModel& model, QWidget* parent = nullptr);

    quil::QuilButton* scanButton() const { return scan_; }
    // Present without listed categories.
    QWidget* hint() const { return hint_; }
    // Present with listed categories.
    SymbolText* totalText() const { return total_; }
    SymbolText* freeText() const { return free_; }
    struct Row {
        std::string id;
        SymbolText* size = nullptr;
        MiddleElidedText* path = nullptr;
        quil::QuilButton* reveal = nullptr;
        quil::QuilButton* trash = nullptr;
    };
    const std::vector<Row>& rows() const { return rows_; }

protected:
    QWidget* buildContent() override;

private:
    QWidget* categoryRow(const ReclaimableCacheCategory& category, QColor accent);

    quil::QuilButton* scan_ = nullptr;
    QWidget* hint_ = nullptr;
    SymbolText* total_ = nullptr;
    SymbolText* free_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace hivelo
