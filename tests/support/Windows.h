#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <functional>

#include "support/MessageRecorder.h"
#include "support/TempStore.h"

class QWidget;

namespace kit::ui {
class Form;
class MonthCalendar;
}  // namespace kit::ui

// Runs the steps while the form is shown modally (inside its own event loop), then closes it; fails
// the test when the form's modal loop never ran.
void whileShown(kit::ui::Form* form, const std::function<void()>& steps);

// Runs an action that may open a modal window, closes that window at once and returns its
// title; empty when the action opened none.
QString modalOpenedBy(const std::function<void()>& action);

// Shows a top-level widget at the given size and makes it the active window, as the clerk's click
// on it would; false when it did not become active.
bool showActive(QWidget* window, QSize size);

// Types the text into the widget key by key, as the clerk would; Cyrillic included.
void typeText(QWidget* widget, const QString& text);

// Clicks the cell of a day of the shown month. Days 15 to 22 stand once on every page, so the
// helper takes only those.
void clickDay(kit::ui::MonthCalendar* calendar, int day);

// Runs an action that starts a report: true when it said something in a message box or showed a
// window of its own, which is closed at once.
bool startsSomething(const std::function<void()>& action, MessageRecorder& messages);

// Starts the program as its main does and checks that start-up ended with status 1 and one error
// message saying `text`, before any window showed; returns the message.
QString expectStartupRefused(const QString& text);

// The program's whole window set over a demo data directory, with message boxes recorded.
class WindowSetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempStore store;
    MessageRecorder messages;
};
