#pragma once

#include <QWidget>

#include <functional>

// Runs `then` once `window`'s native window is on screen: at once when it already is, otherwise in the
// event-loop turn after its first exposure, so that the frame is drawn before `then` runs. Nothing runs
// when `window` goes away first. Call it after the window was shown.
void afterFirstFrame(QWidget* window, std::function<void()> then);
