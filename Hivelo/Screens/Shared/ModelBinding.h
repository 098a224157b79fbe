#pragma once
// How a screen follows the studio's published state.
//
// A view builds its widgets once, in its constructor, and keeps pointers to the ones that show
// something of the state. Its refresh reads the model and sets on them only what changed: texts,
// colours, values, visibility, enabled state. Rows of a list go through KeyedRows, which keeps the
// widget of every row whose id stays in the list. So a press in progress, keyboard focus, a
// selection, typed text, an open menu, the hover highlight and every scroll position survive a
// tick, and a tick that changes no figure changes no widget: no relayout, no repaint.
//
// bindToModel() runs the refresh at once and then once per turn of the event loop after the model
// reported changes (a tick changes several properties in a row).
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace hivelo {

// Calls `refresh` now and after every change the model reports, coalesced to one call per turn of
// the event loop, for as long as `view` lives.
void bindToModel(StudioScreenModel& model, QObject* view, std::function<void()> refresh);

// The rows of a list, one widget per id, at `first` and after in a box layout (or any layout with
// insertWidget and indexOf). sync() keeps the widget of every id that stays and hands it the new
// item, makes a widget for each new id, deletes those whose id left, and moves only the rows whose
// place changed, so the rows that stayed keep their state.
template <class Key, class Row, class Layout = QBoxLayout>
class KeyedRows {
public:
    explicit KeyedRows(Layout* layout, int first = 0) : layout_(layout), first_(first) {}
    KeyedRows(const KeyedRows&) = delete;
    KeyedRows& operator=(const KeyedRows&) = delete;

    // `keyOf(item)` names an item's row, `make(item)` builds a row (set up for the item) and
    // `update(row, item)` sets a kept row to its item's values.
    template <class Items, class KeyOf, class Make, class Update>
    void sync(const Items& items, KeyOf keyOf, Make make, Update update) {
        std::vector<std::pair<Key, Row*>> next;
        next.reserve(std::size(items));
        for (const auto& item : items) {
            Key key = keyOf(item);
            if (std::any_of(next.begin(), next.end(), [&](const auto& entry) { return entry.first == key; }))
                continue;  // one row per id: a repeated id is shown once
            auto kept = std::find_if(rows_.begin(), rows_.end(), [&](const auto& entry) { return entry.first == key; });
            Row* row = nullptr;
            if (kept != rows_.end()) {
                row = kept->second;
                kept->second = nullptr;
                update(row, item);
            } else {
                row = make(item);
            }
            next.emplace_back(std::move(key), row);
        }
        for (auto& [key, row] : rows_) {
            if (!row) continue;
            layout_->removeWidget(row);
            row->hide();
            row->deleteLater();  // a row may be going from its own click
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            QWidget* row = next[i].second;
            const int place = first_ + static_cast<int>(i);
            if (layout_->indexOf(row) == place) continue;
            if (layout_->indexOf(row) >= 0) layout_->removeWidget(row);
            layout_->insertWidget(place, row);
            row->show();
        }
        rows_ = std::move(next);
    }

    // The row of an id, or null.
    Row* row(const Key& key) const {
        for (const auto& [k, row] : rows_)
            if (k == key) return row;
        return nullptr;
    }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const std::vector<std::pair<Key, Row*>>& rows() const { return rows_; }

private:
    Layout* layout_;
    int first_;
    std::vector<std::pair<Key, Row*>> rows_;
};

// Shows or hides a widget, leaving it alone when it already is (a tick that changes nothing
// schedules no relayout).
void setShown(QWidget* widget, bool shown);

}  // namespace hivelo
