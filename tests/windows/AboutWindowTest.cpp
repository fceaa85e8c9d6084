// The About window: its two lines and the picture the program paints for itself.

#include <QLabel>
#include <QPushButton>

#include "app/Utabout.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

using AboutWindow = WindowSetTest;

TEST_F(AboutWindow, ShowsTheProductTheVersionAndTheRiverPicture) {
    EXPECT_EQ(AboutBox->windowTitle(), u"О программе"_s);
    EXPECT_EQ(AboutBox->ProductName->text(), u"Product Name: Tarvelo "_s);
    EXPECT_EQ(AboutBox->Version->text(), u"Version:  Tarvelo _1.0"_s);
    EXPECT_EQ(AboutBox->Image1->pixmap().size(), QSize(394, 259));
    // The frame shows the picture's upper-left part at its own size.
    EXPECT_EQ(AboutBox->Image1->size(), QSize(369, 185));
    EXPECT_FALSE(AboutBox->Image1->hasScaledContents());
    EXPECT_EQ(AboutBox->size(), QSize(394, 340));
}

TEST_F(AboutWindow, OkClosesItWithTheOkResult) {
    whileShown(AboutBox, [] { AboutBox->OKButton->click(); });
    EXPECT_EQ(AboutBox->result(), 1);
    EXPECT_TRUE(AboutBox->OKButton->isDefault());
}

}  // namespace
