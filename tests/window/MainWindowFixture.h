#pragma once
// A freshly built main window, shown and exposed, for each test.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "window/Image.h"
#include "window/Label.h"
#include "window/MainForm.h"
#include "window/Memo.h"
#include "window/Panel.h"
#include "window/StatusBar.h"

namespace kzm::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override { form.reset(); }

    std::unique_ptr<TForm1> form;
};

}  // namespace kzm::test
