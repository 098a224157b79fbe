// The whole studio window across sampling ticks, on each tab: header, sidebar and the tab's body
// together. A tick that brings the same state again adds or removes no widget and asks for no
// relayout or repaint anywhere; ticks with new figures keep every widget the window held.
#include "Hivelo/Screens/DiskLab/DiskLabGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"

#include "Hivelo/Screens/Studio/MainRAMStudioView.h"

#include <gtest/gtest.h>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using screenstest::settle;

// Every tab's fixtures at once, the disk lab's pools and their reports among them.
void fillWindow(FakeStudioScreenModel& model, RAMStudioTab tab) {
    FakeStudioScreenModel lab;
    screensgallery::fillDiskLabFixture(lab, quil::QuilLanguage::en);
    screensgallery::fillStudioFixture(model, quil::QuilLanguage::en);
    model.volumesValue = lab.volumesValue;
    model.configValue.customPoolDirectory = lab.configValue.customPoolDirectory;
    model.configValue.diskLab.poolSizeMB = lab.configValue.diskLab.poolSizeMB;
    model.poolsValue = lab.poolsValue;
    model.stressReportsValue = lab.stressReportsValue;
    model.verificationsValue = lab.verificationsValue;
    model.selectedTabValue = tab;
}

class StudioWindowTicks : public testing::TestWithParam<RAMStudioTab> {
protected:
    void SetUp() override {
        fillWindow(model, GetParam());
        view = std::make_unique<MainRAMStudioView>(model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1220, 780);
        view->show();
        settle();
    }

    FakeStudioScreenModel model;
    std::unique_ptr<MainRAMStudioView> view;
};

TEST_P(StudioWindowTicks, TheSameStateAgainTouchesNoWidget) {
    screenstest::expectTicksTouchNothing(view.get(), [&] {
        for (int i = 0; i < 3; ++i) {
            model.publish();
            settle();
        }
    });
}

TEST_P(StudioWindowTicks, NewFiguresKeepEveryWidget) {
    screenstest::expectTicksKeepEveryWidget(view.get(), [&] {
        for (int i = 0; i < 3; ++i) {
            screenstest::nudgeFigures(model);
            model.publish();
            settle();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Studio, StudioWindowTicks, testing::ValuesIn(kAllRAMStudioTabs),
                         [](const auto& info) { return rawValue(info.param); });

}  // namespace
