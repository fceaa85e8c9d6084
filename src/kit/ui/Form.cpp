#include "kit/ui/Form.h"

#include <QKeyEvent>
#include <QScreen>

#include "kit/ui/Guard.h"
#include "kit/ui/LiveWindows.h"

namespace kit::ui {

namespace {

QPointer<Form>& activeForm() {
    static QPointer<Form> f;
    return f;
}

}  // namespace

Form::Form(const QString& caption, QSize outerSize, std::optional<QPoint> place) : QDialog(nullptr), centred_(!place) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    resize(outerSize - kFrame);
    if (place) move(*place);
}

void Form::leaveActive() { activeForm() = nullptr; }

Form* Form::active() { return activeForm(); }

void Form::becomeActive() {
    if (activeForm() == this) return;
    activeForm() = this;
    guarded([this] { activated(); });
}

// The client area is placed, not the frame's corner: once the window manager has framed the window,
// a move by the corner counts the frame twice, and the window would reopen lower than it first stood.
void Form::centre() {
    const QRect desk = screen()->availableGeometry();
    const QSize outer = size() + kFrame;
    const QPoint corner(desk.x() + (desk.width() - outer.width()) / 2, desk.y() + (desk.height() - outer.height()) / 2);
    const int side = kFrame.width() / 2;
    setGeometry(QRect(corner + QPoint(side, kFrame.height() - side), size()));
}

void Form::showModal() {
    opener_ = activeForm();
    if (centred_) centre();
    guarded([this] {
        bringUpToDate(this);
        showing();
    });
    becomeActive();
    {
        const WindowLoop clerkActs;
        exec();
    }
    if (opener_) guarded([this] { bringUpToDate(opener_); });
}

void Form::done(int result) {
    activeForm() = opener_;
    QDialog::done(result);
}

bool Form::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isVisible()) {
        // What other programs committed meanwhile shows as the window comes to the front; not when
        // it comes back from a message box of a handler still at work, whose record must stay.
        if (betweenActions()) guarded([this] { bringUpToDate(this); });
        becomeActive();
    }
    return QDialog::event(event);
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Esc does not close a window of this program; only its close commands do.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace kit::ui
