#include "app/Utabout.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "kit/ui/Controls.h"

// The picture is compiled into the program's resources; a static library must pull them in.
static void loadPictureResource() { Q_INIT_RESOURCE(river); }

using namespace Qt::StringLiterals;
using namespace kit::ui;

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox() : Form(u"О программе"_s, QSize(394, 340) + kFrame) {
    loadPictureResource();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(394, 340);
    setBackground(this, colors::buttonFace);

    // A lowered outer bevel around a raised inner one.
    auto* outer = new QFrame(this);
    outer->setGeometry(0, 0, 393, 281);
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* Panel1 = new QFrame(outer);
    Panel1->setGeometry(1, 1, 391, 279);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    const QFont lineFont = pixelFont(13, BoldItalic);
    ProductName = label(Panel1, u"Product Name: Tarvelo "_s, {12, 16, 360, 18});
    Version = label(Panel1, u"Version:  Tarvelo _1.0"_s, {12, 44, 360, 18});
    for (QLabel* line : {ProductName, Version}) {
        line->setFont(lineFont);
        setTextColor(line, colors::olive);
    }

    // Drawn at its own size from the frame's corner; what falls outside the frame is cut off.
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(12, 78, 369, 185);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(u":/about/river.jpg"_s));

    OKButton = button(this, u"OK"_s, {159, 300, 75, 25}, [this] { done(1); });
    OKButton->setFont(pointFont(8, BoldItalic));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
}
