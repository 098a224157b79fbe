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
#include "QuilKit/UI/Look/QuilKeyedRows.h"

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

// The rows of a list, one widget per id (the kit's keyed rows, in a box layout unless told).
template <class Key, class Row, class Layout = QBoxLayout>
using KeyedRows = quil::QuilKeyedRows<Key, Row, Layout>;

// Shows or hides a widget, leaving it alone when it already is (a tick that changes nothing
// schedules no relayout).
using quil::ui::setShown;

}  // namespace hivelo
