// How far a render has come, as text for standard error: a bar redrawn in
// place on a terminal, plain lines now and then otherwise.
#pragma once
#include <cstdint>
#include <string>

struct RenderProgress {
    int64_t framesDone = 0;
    int64_t framesTotal = 0;
    double sampleRate = 44100.0;
    double wallSeconds = 0;  // since the render began
};

// "[#########...........]  45.0%  00:09 / 00:20  120x real time  1 s left",
// at most 79 columns;
// speed and time left only once a little wall time has passed.
std::string progressBarText(const RenderProgress& p);

// "render: 40% (00:08.000 of 00:20.000), 120x real time, 1 s left"
std::string progressLineText(const RenderProgress& p);
