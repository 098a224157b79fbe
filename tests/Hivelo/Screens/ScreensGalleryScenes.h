#pragma once
// The screens' gallery scenes: the chart views and the overview cards drawn with fixture data on
// the glass ground, each in English and Turkish, for the gallery program and for tests that
// probe them.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"

#include <QImage>
#include <QScrollArea>

#include <functional>
#include <utility>

#include <string>
#include <vector>

class QWidget;

namespace screensgallery {

struct Scene {
    std::string name;
    QImage image;
};

// A sample of a 32 GiB machine under warning pressure, with three swap areas (the last without
// a modification time) and plenty of free space.
hivelo::VirtualMemorySnapshot fixtureSnapshot();
// Sixty points of history that rise and fall, with swap growing to 1.6 GB.
std::vector<hivelo::MemoryHistoryPoint> fixtureHistory();
// A model holding the fixtures in the language.
void fillFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

// Draws `widget` on the ground at `width` points wide, as tall as it asks for at that width,
// with 20 points of ground round it. Takes ownership of the widget.
QImage renderOnGround(QWidget* widget, int width);

// Draws a tab's scroll view on the ground at `width`, as tall as its column, so the whole tab
// shows. `make` builds the view on the ground it is given and returns it with its column.
QImage renderWholeTab(int width, const std::function<std::pair<QScrollArea*, QWidget*>(QWidget* ground)>& make);

std::vector<Scene> allScenes();

}  // namespace screensgallery
