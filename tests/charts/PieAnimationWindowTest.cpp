// The two pie windows animate from start-up, shown or hidden; hidden, their ticks change the
// numbers and draw nothing; "Анимация" switches the animation off and on again.

#include <QCheckBox>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <functional>

#include "charts/Utdiagpost.h"
#include "charts/Utdiagtovar.h"
#include "kit/chart/Chart.h"
#include "kit/chart/PieSeries.h"
#include "support/Windows.h"

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct PieWindow {
    const char* name;
    std::function<kit::ui::Form*()> form;
    std::function<kit::chart::Chart*()> chart;
    std::function<kit::chart::PieSeries*()> pie;
    std::function<QCheckBox*()> box;
    std::function<QTimer*()> timer;
    std::function<int&()> stepX;
    int interval;
};

const PieWindow kPies[] = {
    {"GoodsPrice", [] { return Fmdiagtovar; }, [] { return Fmdiagtovar->DBChart1; },
     [] { return Fmdiagtovar->Series1; }, [] { return Fmdiagtovar->CheckBox1; }, [] { return Fmdiagtovar->Timer1; },
     []() -> int& { return Fmdiagtovar->StepX; }, 400},
    {"Warehouse", [] { return Fmdiagsklad; }, [] { return Fmdiagsklad->DBChart1; }, [] { return Fmdiagsklad->Series1; },
     [] { return Fmdiagsklad->CheckBox1; }, [] { return Fmdiagsklad->Timer1; },
     []() -> int& { return Fmdiagsklad->StepX; }, 100},
};

class PieAnimation : public WindowSetTest, public ::testing::WithParamInterface<PieWindow> {};

TEST_P(PieAnimation, RunsFromStartUpWhileHiddenAndDrawsNothing) {
    const PieWindow& w = GetParam();
    EXPECT_TRUE(w.box()->isChecked());
    EXPECT_TRUE(w.timer()->isActive());
    EXPECT_EQ(w.timer()->interval(), w.interval);

    PaintCounter paints;
    w.chart()->installEventFilter(&paints);
    kit::chart::PieSeries* pie = w.pie();
    QTRY_VERIFY_WITH_TIMEOUT(pie->rotationAngle() >= 10, 10000);
    QApplication::processEvents();
    EXPECT_EQ(paints.paints, 0);
    EXPECT_EQ(pie->xRadius(), 0);
    EXPECT_EQ(pie->yRadius(), 0);
    // Never drawn, each tick reverses both steps: 4 and 3 after an odd number of ticks.
    const bool odd = pie->rotationAngle() / 5 % 2 == 1;
    EXPECT_EQ(pie->customXRadius(), odd ? 4 : -4);
    EXPECT_EQ(pie->customYRadius(), odd ? 3 : -3);
    w.chart()->removeEventFilter(&paints);
}

TEST_P(PieAnimation, UntickingReturnsToTheAutomaticSizeInItsAngleAndTickingResumesWithTheStepsAsLeft) {
    const PieWindow& w = GetParam();
    kit::chart::PieSeries* pie = w.pie();
    whileShown(w.form(), [&] {
        // Shown, the pie is drawn at each tick with the radii the tick set.
        QTRY_VERIFY_WITH_TIMEOUT(pie->xRadius() >= 30 && pie->xRadius() == pie->customXRadius(), 20000);

        QTest::mouseClick(w.box(), Qt::LeftButton);
        EXPECT_FALSE(w.box()->isChecked());
        EXPECT_FALSE(w.timer()->isActive());
        const int angle = pie->rotationAngle();
        const int stepX = w.stepX();
        EXPECT_EQ(pie->customXRadius(), 0);
        EXPECT_EQ(pie->customYRadius(), 0);
        w.chart()->repaint();
        const int automatic = pie->xRadius();
        // Within the bounds, so that the first tick keeps the step.
        ASSERT_GT(automatic, 34);
        ASSERT_LT(automatic, w.chart()->chartRect().width() / 3 - 4);
        QTest::qWait(w.interval * 2);
        EXPECT_EQ(pie->rotationAngle(), angle);

        QTest::mouseClick(w.box(), Qt::LeftButton);
        EXPECT_TRUE(w.timer()->isActive());
        EXPECT_EQ(w.stepX(), stepX);
        QTRY_VERIFY_WITH_TIMEOUT(pie->rotationAngle() != angle, 10000);
        // The first tick steps from the automatic size, the step as it was left.
        EXPECT_EQ(w.stepX(), stepX);
        EXPECT_EQ(pie->customXRadius(), automatic + stepX);
    });
}

// The plotting rectangle is the chart's area less margins, title and legend, so that at the top of
// the swing, a third of it, the pie and its marks stay inside the chart and clear of its bottom
// margin, where only the background shows, one colour a row.
TEST_P(PieAnimation, AtTheTopOfItsSwingThePieAndItsMarksStayClearOfTheChartsBottomMargin) {
    const PieWindow& w = GetParam();
    kit::chart::Chart* chart = w.chart();
    kit::chart::PieSeries* pie = w.pie();
    whileShown(w.form(), [&] {
        QTest::mouseClick(w.box(), Qt::LeftButton);  // stopped: the radii are the test's
        chart->repaint();
        const QRect plotting = chart->chartRect();
        ASSERT_TRUE(chart->rect().contains(plotting)) << plotting.height() << " px high in " << chart->height();
        pie->setCustomXRadius(plotting.width() / 3);
        pie->setCustomYRadius(plotting.height() / 3);
        QImage image(chart->size(), QImage::Format_RGB32);
        chart->render(&image, {}, {}, QWidget::DrawWindowBackground);  // without the controls on it
        const int bevel = 2;
        for (int y = plotting.bottom() + 1; y < chart->height() - bevel; ++y)
            for (int x = bevel; x < chart->width() - bevel; ++x)
                ASSERT_EQ(image.pixel(x, y), image.pixel(bevel, y)) << x << ", " << y;
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, PieAnimation, ::testing::ValuesIn(kPies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
