#pragma once
// The disk lab's active pools: a header with the pools' virtual and on-disk totals, then one row
// per mapped pool (newest first) with its identity, a stress size picker, Stress Write, Verify and
// Unmap & Delete, and the pool's latest stress and verification lines; after them one row per saved
// pool that could not be mapped, with the reason and Release. A row lives as long as its pool's id
// stays in its list.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace quil {
class QuilButton;
}

namespace hivelo {

class CapsuleBadge;
class DiskLabSegmentedPicker;
class MiddleElidedText;

// One pool: its identity beside its actions (else the actions below, wrapping onto further
// lines), then its latest stress and verification lines.
class DiskPoolRow final : public QWidget {
    Q_OBJECT
public:
    explicit DiskPoolRow(StudioScreenModel& model, QWidget* parent = nullptr);
    // Shows `pool` as the model has it now.
    void set(const DiskPoolAllocation& pool, const DynamicLimitsProfile& limits, QColor accent);

    const std::string& poolID() const { return pool_.id; }
    RowOrColumn* arrangement() const { return arrangement_; }
    SymbolText* titleText() const { return title_; }
    SymbolText* diskText() const { return disk_; }
    DiskLabSegmentedPicker* stressSize() const { return stressSize_; }
    quil::QuilButton* stressWrite() const { return stressWrite_; }
    quil::QuilButton* verify() const { return verify_; }
    quil::QuilButton* release() const { return release_; }
    MiddleElidedText* path() const { return path_; }
    // Shown only with a report of the pool; they wrap where the row is narrow.
    QLabel* stressLine() const { return stressLine_; }
    QLabel* verificationLine() const { return verificationLine_; }

private:
    StudioScreenModel& model_;
    DiskPoolAllocation pool_;
    std::vector<std::int64_t> presets_;
    std::int64_t shownStressMB_ = 0;
    RowOrColumn* arrangement_ = nullptr;
    SymbolText* chip_ = nullptr;
    SymbolText* title_ = nullptr;
    CapsuleBadge* mode_ = nullptr;
    SymbolText* disk_ = nullptr;
    MiddleElidedText* path_ = nullptr;
    DiskLabSegmentedPicker* stressSize_ = nullptr;
    quil::QuilButton* stressWrite_ = nullptr;
    quil::QuilButton* verify_ = nullptr;
    quil::QuilButton* release_ = nullptr;
    QLabel* stressLine_ = nullptr;
    QLabel* verificationLine_ = nullptr;
};

// A saved pool that is not mapped: its name, why, its file and Release.
class UnmappedDiskPoolRow final : public QWidget {
    Q_OBJECT
public:
    explicit UnmappedDiskPoolRow(StudioScreenModel& model, QWidget* parent = nullptr);
    void set(const UnmappedDiskPool& pool);

    const std::string& poolID() const { return pool_.record.id; }
    QLabel* reasonLine() const { return reason_; }
    quil::QuilButton* release() const { return release_; }

private:
    StudioScreenModel& model_;
    UnmappedDiskPool pool_;
    SymbolText* title_ = nullptr;
    CapsuleBadge* state_ = nullptr;
    QLabel* reason_ = nullptr;
    MiddleElidedText* path_ = nullptr;
    quil::QuilButton* release_ = nullptr;
};

class ActiveDiskPoolsCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr int kStressPickerWidth = 205;

    explicit ActiveDiskPoolsCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~ActiveDiskPoolsCard() override;

    RowOrColumn* header() const { return header_; }
    SymbolText* totalsText() const { return totals_; }
    // In the order of the pools.
    std::vector<DiskPoolRow*> rows() const;
    std::vector<UnmappedDiskPoolRow*> unmappedRows() const;

protected:
    void refresh() override;

private:
    SymbolText* title_ = nullptr;
    RowOrColumn* header_ = nullptr;
    SymbolText* totals_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, DiskPoolRow>> rows_;
    QWidget* unmappedHost_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, UnmappedDiskPoolRow>> unmappedRows_;
};

}  // namespace hivelo
