#pragma once
// A hand-driven millisecond clock for the visualisations' fall-off and fade timing.

#include "visual/BaseVisualisation_zv.h"

#include <memory>

struct VisualTestClock {
    explicit VisualTestClock(TzvBaseVisualisation& vis, quint32 start = 1000)
        : now(std::make_shared<quint32>(start)) {
        vis.SetTickSource([now = now] { return *now; });
    }
    quint32 Now() const { return *now; }
    void Set(quint32 ms) { *now = ms; }
    void Advance(quint32 ms) { *now += ms; }
    std::shared_ptr<quint32> now;
};
