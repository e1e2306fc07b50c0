// Renders blocks of every size with switches inside them while idle steps
// prepare items between blocks; the sanitizer aborts on any blocking call.
#include <sanitizer/rtsan_interface.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/scheduler.h"
#include "support/fake_host.h"

int main() {
    PluginInstance* inst = createTestInstance();
    AEffect* e = &inst->effect;
    fakeMedia.rate = 48000;
    for (int i = 0; i < 5; ++i) {
        std::string path = "item" + std::to_string(i);
        fakeMedia.files.push_back({path, i + 1, 24000 + 30000 * i});  // 0.5 to 3 s
        addItem(inst, i < 4 ? 0 : 1, path);
    }
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);

    const int32_t sizes[] = {1, 2, 3, 31, 64, 512, 1024, 4096, 8192};
    const int32_t largest = 8192;
    std::vector<float> left(largest), right(largest);
    float* outs[2] = {left.data(), right.data()};
    {
        __rtsan::ScopedDisabler warmUp;  // the render buffer grows once, here
        e->dispatcher(e, effIdle, 0, 0, nullptr, 0);
        e->processReplacing(e, nullptr, outs, largest);
    }
    long frames = 0;
    int switches = 0;
    for (int32_t size : sizes) {
        for (long done = 0; done < 48000L * 2; done += size) {
            e->dispatcher(e, effIdle, 0, 0, nullptr, 0);
            inst->uiRefresh.store(0);
            e->processReplacing(e, nullptr, outs, size);
            if (inst->uiRefresh.load() == 2) ++switches;
            frames += size;
        }
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    std::printf("rtsan: %ld frames, %d switches, no blocking call in the render\n", frames, switches);
    return switches > 0 ? 0 : 1;
}
