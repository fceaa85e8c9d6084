// A report file from anywhere: whatever its bytes, it is refused with a reason or read into pages
// that paint; never a crash, a hang or memory out of proportion to the file.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>

#include "kit/report/ReportFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz-report-file";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        auto pages = kit::report::reportfile::decode(bytes);
        // A few pages painted small, as the preview would show them.
        QImage image(60, 85, QImage::Format_RGB32);
        for (int n = 0; n < std::min(pages->count(), 3); ++n) {
            QPainter painter(&image);
            kit::report::paintPage(painter, pages->page(n), 0.25);
        }
    } catch (const kit::report::ReportError&) {
    }
    return 0;
}
