#include "support/Windows.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/WindowSet.h"
#include "kit/ui/Form.h"

void whileShown(kit::ui::Form* form, const std::function<void()>& steps) {
    QTimer::singleShot(0, form, [form, &steps] {
        steps();
        form->close();
    });
    form->showModal();
}

QString modalOpenedBy(const std::function<void()>& action) {
    QString title;
    QWidget* before = QApplication::activeModalWidget();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before) {
            title = modal->windowTitle();
            modal->close();
        }
    });
    probe.start(0);
    action();
    return title;
}

void WindowSetTest::SetUp() { app::createWindowSet(); }

void WindowSetTest::TearDown() { app::destroyWindowSet(); }
