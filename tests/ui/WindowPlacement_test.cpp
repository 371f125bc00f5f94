// Where windows open: a stored or first geometry brought fully onto the available area of its
// screen, frame included.

#include "ui/WindowPlacement_zv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* what;
    QRect rect;
    QRect available;
    QMargins frame;
    QSize minimum;
    QRect expected;
};

const FitCase kFitCases[] = {
    {"inside stays", {100, 100, 400, 300}, {0, 0, 1280, 900}, {}, {}, {100, 100, 400, 300}},
    {"below the bottom moves up", {380, 515, 900, 400}, {0, 0, 1280, 900}, {}, {}, {380, 500, 900, 400}},
    {"left of and above the area", {-50, -20, 400, 300}, {0, 0, 1280, 900}, {}, {}, {0, 0, 400, 300}},
    {"the title bar stays on the area",
     {0, 0, 400, 300},
     {0, 0, 1280, 900},
     {4, 24, 4, 4},
     {},
     {4, 24, 400, 300}},
    {"frame at the bottom right",
     {1000, 700, 280, 200},
     {0, 0, 1280, 900},
     {4, 24, 4, 4},
     {},
     {996, 696, 280, 200}},
    {"larger than the area shrinks", {0, 0, 1800, 800}, {0, 0, 640, 450}, {}, {}, {0, 0, 640, 450}},
    {"larger with a frame", {100, 100, 1800, 800}, {0, 0, 640, 450}, {4, 24, 4, 4}, {}, {4, 24, 632, 422}},
    {"no smaller than the minimum", {50, 50, 1800, 800}, {0, 0, 640, 450}, {}, {700, 540}, {0, 0, 700, 540}},
    {"a second screen below a panel",
     {3000, 900, 800, 600},
     {1280, 30, 1920, 1050},
     {},
     {},
     {2400, 480, 800, 600}},
};

} // namespace

TEST(WindowPlacement, FitIntoArea) {
    for (const FitCase& c : kFitCases)
        EXPECT_EQ(FitIntoArea(c.rect, c.available, c.frame, c.minimum), c.expected) << c.what;
}

TEST(WindowPlacement, AWindowOpensInsideItsScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    EXPECT_EQ(ScreenOfRect(QRect(area.center(), QSize(10, 10))), screen);
    EXPECT_EQ(ScreenOfRect(QRect(area.right() + 5000, area.bottom() + 5000, 10, 10)), screen);

    const QRect stored[] = {
        {area.center(), QSize(area.width() / 2, area.height() / 2)},      // half off the bottom right
        {area.left() - 200, area.top() - 100, 300, 200},                  // off the top left
        {area.left(), area.top(), area.width() + 300, area.height() + 9}, // larger than the screen
        {area.right() + 5000, area.top(), 300, 200},                      // on a screen that is gone
    };
    for (const QRect& rect : stored) {
        QWidget window;
        PlaceOnScreen(&window, rect);
        window.show();
        // Before the first show the side borders are not known yet; the title bar is kept on
        // the screen.
        EXPECT_TRUE(area.contains(window.geometry())) << rect.x() << "," << rect.y();
        EXPECT_GE(window.geometry().top() - area.top(),
                  window.geometry().top() - window.frameGeometry().top());
        EXPECT_LE(window.width(), rect.width());
    }

    // A minimum size made for a larger screen (the main window's at 200 % on a small screen)
    // gives way to the screen.
    QWidget large;
    large.setMinimumSize(area.size() + QSize(200, 150));
    PlaceOnScreen(&large, area);
    large.show();
    EXPECT_TRUE(area.contains(large.geometry()));
}
