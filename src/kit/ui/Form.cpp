#include "kit/ui/Form.h"

#include <QKeyEvent>

#include "kit/store/DataSet.h"
#include "kit/ui/Guard.h"

namespace kit::ui {

namespace {

QPointer<Form>& activeForm() {
    static QPointer<Form> f;
    return f;
}

// Cursors read afresh what other windows changed in their tables meanwhile.
void resyncCursors(QObject* owner) {
    for (DataSet* d : owner->findChildren<DataSet*>()) d->resyncIfStale();
}

}  // namespace

Form::Form(const QString& caption, QSize outerSize, std::optional<QPoint> place) : QDialog(nullptr) {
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

void Form::showModal() {
    opener_ = activeForm();
    guarded([this] {
        resyncCursors(this);
        showing();
    });
    becomeActive();
    exec();
    if (opener_) guarded([this] { resyncCursors(opener_); });
}

void Form::done(int result) {
    activeForm() = opener_;
    QDialog::done(result);
}

bool Form::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isVisible()) {
        // What other programs committed meanwhile shows as the window comes to the front.
        guarded([this] { resyncCursors(this); });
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
