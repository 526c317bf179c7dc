#pragma once
// What the scrolling benchmarks share: an offscreen application for main(), a scroll through a
// scroll view's whole length rendering the window each frame (320 x 568 points at scale 2), and
// the frame-time counters.

#include <benchmark/benchmark.h>

#include <vector>

class QImage;

namespace ui {
class ScrollView;
class Window;
}

namespace benchsupport {

// The time of each frame (ms) of one scroll from the top to the end, `step` points a frame.
std::vector<double> scrollFrames(ui::Window &window, ui::ScrollView *view, double step);
// Renders the window's scene into `frame` (640 x 1136 pixels) after the pending layouts.
void renderFrame(ui::Window &window, QImage &frame);
// Counters "frames", "median_ms" and "p95_ms" of the frame times.
void reportFrames(benchmark::State &state, std::vector<double> times);
// Runs the benchmarks named on the command line in an application on the offscreen platform,
// with the source tree's bundle.
int offscreenMain(int argc, char **argv);

}  // namespace benchsupport
