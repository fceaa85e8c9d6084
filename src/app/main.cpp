#include <QApplication>

#include "app/WindowSet.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return app::run(app);
}
