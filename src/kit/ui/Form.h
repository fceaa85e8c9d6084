#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <optional>

namespace kit::ui {

// A window of the program: created once, shown modally any number of times, hidden on close
// with all its state kept. Its activation hook runs each time it is opened and whenever the
// focus comes back to it from a window that is not modal; a return from a modal window it
// opened (another form, a message box) is no activation.
class Form : public QDialog {
    Q_OBJECT
public:
    // The size is the outer size, frame and title bar included; without a place the window is
    // centred on the desktop at each opening.
    Form(const QString& caption, QSize outerSize, std::optional<QPoint> place = std::nullopt);

    // Shows the window over the active one and returns when it is closed.
    void showModal();

    // Windows that are not modal (a report preview) hand the activation on explicitly.
    static void leaveActive();
    // The window of the program that is active now, if one is (a report preview asks).
    static Form* active();

protected:
    // Hooks of the window's own: each time it is opened, before it shows; each activation.
    // Both run guarded, like every handler.
    virtual void showing() {}
    virtual void activated() {}
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void becomeActive();
    void centre();

    // The window that was active when this one opened; it is active again, without an
    // activation, as soon as this one closes.
    QPointer<Form> opener_;
    bool centred_;
};

// The frame and title bar a window manager adds around the client area.
inline constexpr QSize kFrame{8, 27};

}  // namespace kit::ui
