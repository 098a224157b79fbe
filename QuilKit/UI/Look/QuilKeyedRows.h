#pragma once
// How a kit view follows new values without losing what the user holds.
//
// A view builds its widgets once and keeps those that show a value; a setter stores the value and
// the view's refresh sets on the widgets only what changed. The rows of a list go through
// QuilKeyedRows, which keeps the widget of every row whose id stays in the list, so a press in
// progress, focus, a selection, the hover highlight and the scroll position survive new values,
// and values that did not change cause no relayout and no repaint.
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace quil {

// The rows of a list, one widget per id, at `first` and after in a box layout (or any layout with
// insertWidget, removeWidget and indexOf). sync() keeps the widget of every id that stays and
// hands it the new item, makes a widget for each new id, deletes those whose id left, and moves
// only the rows whose place changed.
template <class Key, class Row, class Layout>
class QuilKeyedRows {
public:
    explicit QuilKeyedRows(Layout* layout, int first = 0) : layout_(layout), first_(first) {}
    QuilKeyedRows(const QuilKeyedRows&) = delete;
    QuilKeyedRows& operator=(const QuilKeyedRows&) = delete;

    // `keyOf(item)` names an item's row, `make(item)` builds a row set up for the item and
    // `update(row, item)` sets a kept row to its item's values. True when a row came, went or moved.
    template <class Items, class KeyOf, class Make, class Update>
    bool sync(const Items& items, KeyOf keyOf, Make make, Update update) {
        bool changed = false;
        std::vector<std::pair<Key, Row*>> next;
        next.reserve(std::size(items));
        for (const auto& item : items) {
            Key key = keyOf(item);
            if (std::any_of(next.begin(), next.end(), [&](const auto& entry) { return entry.first == key; }))
                continue;  // one row per id
            auto kept = std::find_if(rows_.begin(), rows_.end(), [&](const auto& entry) { return entry.first == key; });
            Row* row = nullptr;
            if (kept != rows_.end()) {
                row = kept->second;
                kept->second = nullptr;
                update(row, item);
            } else {
                row = make(item);
                changed = true;
            }
            next.emplace_back(std::move(key), row);
        }
        for (auto& [key, row] : rows_) {
            if (!row) continue;
            layout_->removeWidget(row);
            row->hide();
            row->deleteLater();  // a row may be going from its own click
            changed = true;
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            QWidget* row = next[i].second;
            const int place = first_ + static_cast<int>(i);
            if (layout_->indexOf(row) == place) continue;
            if (layout_->indexOf(row) >= 0) layout_->removeWidget(row);
            layout_->insertWidget(place, row);
            row->show();
            changed = true;
        }
        rows_ = std::move(next);
        return changed;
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

namespace ui {

// Shows or hides a widget, leaving it alone when it already is (no relayout for nothing). A
// widget never shown or hidden by hand is set either way: one just added to a visible layout
// reads as hidden, yet the layout shows it on the next pass.
inline void setShown(QWidget* widget, bool shown) {
    if (widget->isHidden() != shown && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
    widget->setVisible(shown);
}

}  // namespace ui
}  // namespace quil
