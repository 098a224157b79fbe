// The disk lab tab bound to the view model (fakes, virtual time, an empty home): the tab is made
// afresh each time the studio shows it, so what it says must come from the view model's state.
#include "Hivelo/ViewModel/ViewModelEnvironment.h"

#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"
#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>

#include <memory>

namespace {

using namespace hivelo;
using viewmodeltest::ViewModelEnvironment;

// A scan that lists nothing leaves the card as it was before any scan: header and hint; the
// scan's toast says what it found. So does a tab made afresh afterwards.
TEST(DiskLabOnTheViewModel, AScanThatFoundNothingLeavesTheHintAlsoWhenTheTabIsShownAgain) {
    ViewModelEnvironment env;
    RAMStudioViewModel& vm = env.start();
    ViewModelScreenModel model{vm};
    const auto settle = [&] {
        env.scheduler->runReady();
        QApplication::processEvents();
    };
    const std::string before = "Click 'Scan Caches' to measure the rebuildable caches in your home folder: Homebrew, "
                               "npm, pnpm, pip, uv, SwiftPM and Chrome caches under ~/.cache and ~/.npm.";

    auto view = std::make_unique<DiskMemoryLabView>(model);
    settle();
    EXPECT_EQ(view->swapRescue()->hintText()->text().toStdString(), before);
    view->subTabButtons()[static_cast<std::size_t>(DiskLabSubTab::swapRescue)]->click();  // an empty list: a scan
    settle();
    ASSERT_FALSE(vm.isScanningCaches());
    ASSERT_TRUE(vm.reclaimableCaches().empty());
    EXPECT_EQ(vm.toastMessage(), "Found 0 B reclaimable developer/app caches");
    EXPECT_FALSE(view->swapRescue()->hint()->isHidden());
    EXPECT_EQ(view->swapRescue()->hintText()->text().toStdString(), before);

    // Another studio tab and back: the tab, and with it the card, is made anew.
    view.reset();
    view = std::make_unique<DiskMemoryLabView>(model);
    settle();
    EXPECT_EQ(view->subTab(), DiskLabSubTab::swapRescue);
    EXPECT_FALSE(view->swapRescue()->hint()->isHidden());
    EXPECT_EQ(view->swapRescue()->hintText()->text().toStdString(), before);
}

}  // namespace
