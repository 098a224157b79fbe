#pragma once
// The disk lab's active pools: a header with the pools' virtual and on-disk totals, then one row
// per mapped pool (newest first) with its identity, a stress size picker, Stress Write, Verify and
// Unmap & Delete, and the pool's latest stress and verification lines. Rebuilt from the model on
// the turn after a change.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <string>
#include <vector>

class QLabel;

namespace quil {
class QuilButton;
}

namespace hivelo {

class DiskLabSegmentedPicker;
class MiddleElidedText;

class ActiveDiskPoolsCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    struct Row {
        std::string poolID;
        // The identity beside the actions, else the actions below, wrapping onto further lines.
        RowOrColumn* arrangement = nullptr;
        DiskLabSegmentedPicker* stressSize = nullptr;
        quil::QuilButton* stressWrite = nullptr;
        quil::QuilButton* verify = nullptr;
        quil::QuilButton* release = nullptr;
        MiddleElidedText* path = nullptr;
        // Present only with a report of the pool; they wrap where the row is narrow.
        QLabel* stressLine = nullptr;
        QLabel* verificationLine = nullptr;
    };

    static constexpr int kStressPickerWidth = 205;

    explicit ActiveDiskPoolsCard(StudioScreenModel& model, QWidget* parent = nullptr);

    RowOrColumn* header() const { return header_; }
    SymbolText* totalsText() const { return totals_; }
    // In the order of the pools.
    const std::vector<Row>& rows() const { return rows_; }

protected:
    QWidget* buildContent() override;

private:
    QWidget* poolRow(const DiskPoolAllocation& pool, const DynamicLimitsProfile& limits, QColor accent);
    QWidget* poolIdentityInfo(const DiskPoolAllocation& pool, QColor accent, Row& entry);
    QWidget* poolActionButtons(const DiskPoolAllocation& pool, const DynamicLimitsProfile& limits, Row& entry);

    RowOrColumn* header_ = nullptr;
    SymbolText* totals_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace hivelo
