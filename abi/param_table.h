// The five automatable parameters: one table, conversions between plain and
// normalised values, and the display text. The values themselves live in
// the instance; shell/params.h is the host's way to them.
#pragma once
#include <cstdint>

struct ParamSpec {
    const char* name;
    const char* label;
    double defaultValue;
    double minValue;  // kToggleMarker makes the row a toggle
    double maxValue;
    uint32_t controlIds;  // low 16 bits: checkbox of a toggle; high 16 bits: edit of a linear row
    int32_t decimals;
    double sliderCurve;
};

constexpr int kParamCount = 5;
constexpr double kToggleMarker = -1000.0;
constexpr int kParamPlay = 0, kParamXfade = 1, kParamIdInterval = 2, kParamRandom = 3, kParamStreamTitles = 4;

// VST 2.4 bound for names, labels and display texts: 8 characters and a NUL.
constexpr int kParamTextBytes = 9;

extern const ParamSpec paramSpecs[kParamCount];

bool isToggle(const ParamSpec& row);
uint16_t checkboxId(const ParamSpec& row);
uint16_t editId(const ParamSpec& row);

double normalizeParam(int32_t index, double value);
double denormalizeParam(int32_t index, double norm);

// The plain value a row acts with. Stored values stay as the host or the
// project gave them; only those that would break the rotation are replaced:
// one that is not finite acts as the row's default, and one below a linear
// row's lower end as that end (an ID interval below it would play nothing
// but IDs). Every other value acts as it is, computed in double, so that a
// caller may limit the result before converting it to an integer.
double usableParam(int32_t index, double norm);

// Writes at most kParamTextBytes bytes, NUL included; empty for a bad index.
void formatParam(int32_t index, double norm, char* text);

// Copies at most kParamTextBytes bytes, NUL included; empty for a bad index.
void copyParamName(int32_t index, char* text);
void copyParamLabel(int32_t index, char* text);
