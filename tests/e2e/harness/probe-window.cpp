// A minimal Qt window for the harness self-test: one top-level widget titled
// argv[1]; the application ends with status 0 when that window is closed.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: probe-window <title>\n", stderr);
        return 3;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[1]));
    // The title repeated inside shows in screenshots whether Cyrillic renders.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QString::fromUtf8(argv[1]), &window));
    window.resize(400, 200);
    window.show();
    return app.exec();
}
