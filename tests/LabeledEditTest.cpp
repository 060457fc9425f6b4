#include "widgets/LabeledEdit.h"

#include <gtest/gtest.h>

namespace {

TEST(LabeledEdit, TheCaptionFollowsTheBoxsVisibilityAndEnabledState) {
    QWidget window;
    auto* edit = new LabeledEdit(QStringLiteral("Vendor ID"), &window);
    edit->setGeometry(176, 60, 80, 21);
    window.show();
    const QLabel* caption = edit->EditLabel();
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(caption->geometry().bottom() + 1 + 3, 60);

    const auto captionState = [caption] { return std::pair{caption->isVisible(), caption->isEnabled()}; };
    edit->hide();
    EXPECT_EQ(captionState(), std::pair(false, true));
    edit->setEnabled(false);
    EXPECT_EQ(captionState(), std::pair(false, false));
    edit->setVisible(true);
    EXPECT_EQ(captionState(), std::pair(true, false));
    edit->setEnabled(true);
    EXPECT_EQ(captionState(), std::pair(true, true));
    edit->setHidden(true);
    EXPECT_EQ(captionState(), std::pair(false, true));

    edit->move(5, 100);
    edit->show();
    EXPECT_EQ(caption->pos().x(), 5);
    EXPECT_EQ(caption->geometry().bottom() + 1 + 3, 100);
}

}  // namespace
