#pragma once
// Where a top-level window opens: its stored or first geometry brought fully onto the screen it
// belongs to, inside that screen's available area (without panels and docks), frame included.
// A window larger than the area is made as small as the area allows (never below its minimum
// size).
//
// Thread: main.

#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

/// rect (a window's client area) moved, and shrunk where it must, so that the client area with
/// frame (the window manager's border around it) lies inside available. A rect that cannot
/// shrink enough (minimum) keeps its size and starts at the area's top left.
QRect FitIntoArea(const QRect& rect, const QRect& available, const QMargins& frame = {},
                  const QSize& minimum = {});

/// The screen rect belongs to: the one holding most of it; without any overlap the one nearest
/// to its centre. nullptr without screens.
QScreen* ScreenOfRect(const QRect& rect);

/// Gives the top-level window the client geometry rect, fitted into the available area of its
/// screen. Before the window was first shown its frame is not known yet: the frame of its
/// owner's window stands in, or room for the style's title bar. A minimum size larger than the
/// available area is lowered to it.
void PlaceOnScreen(QWidget* window, const QRect& rect);

/// rect of the given size centred on owner's window (nullptr: on the primary screen).
QRect CentredOn(const QWidget* owner, const QSize& size);
