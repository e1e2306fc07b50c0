/*
 * Holds the parameter table and converts its values between plain units and the 0-to-1 scale. The
 * functions taking an index test it before touching a row, then treat toggles apart from linear
 * rows. usableParam and formatParam both build on denormalizeParam, one mending bad results, the
 * other printing them as they are.
 */
#include "abi/param_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>


// Row order must match the kParam index constants, which are used to subscript this table.
const ParamSpec paramSpecs[kParamCount] = {
    {"Play", "", 1, kToggleMarker, kToggleMarker, 1026, 0, 0},
    {"Xfade", "ms", 10, 0, 3000, 1030u << 16, 1, 0},
    {"IDint", "min", 10, 0.5, 1200, 1031u << 16, 1, 0},
    {"random", "%", 50, 0, 100, 1032u << 16, 0, 0},
    {"scupd", "", 1, kToggleMarker, kToggleMarker, 1027, 0, 0},
};

static bool validIndex(int32_t index) { return index >= 0 && index < kParamCount; }

bool isToggle(const ParamSpec& row) { return row.minValue == kToggleMarker; }
uint16_t checkboxId(const ParamSpec& row) { return static_cast<uint16_t>(row.controlIds & 0xffff); }
uint16_t editId(const ParamSpec& row) { return static_cast<uint16_t>(row.controlIds >> 16); }

double normalizeParam(int32_t index, double value) {
    if (!validIndex(index)) return 0;
    const ParamSpec& p = paramSpecs[index];
    // Toggles must leave before the division below: their two limits are equal, so the range would
    // be 0.
    if (isToggle(p)) return value >= 0.5 ? 1 : 0;
    double norm = (value - p.minValue) / (p.maxValue - p.minValue);
    if (norm < 0) return 0;
    if (norm > 1) return 1;
    return norm;
}

double denormalizeParam(int32_t index, double norm) {
    if (!validIndex(index)) return 0;
    const ParamSpec& p = paramSpecs[index];
    if (isToggle(p)) return norm >= 0.5 ? 1 : 0;
    // Not clamped: for Xfade, 0.25 gives 750 and 2 gives 6000.
    return p.minValue + norm * (p.maxValue - p.minValue);
}

double usableParam(int32_t index, double norm) {
    if (!validIndex(index)) return 0;
    const ParamSpec& p = paramSpecs[index];
    double plain = denormalizeParam(index, norm);
    if (!std::isfinite(plain)) return p.defaultValue;
    if (!isToggle(p) && plain < p.minValue) return p.minValue;
    return plain;
}

void formatParam(int32_t index, double norm, char* text) {
    text[0] = 0;
    if (!validIndex(index)) return;
    char format[16];
    // The doubled percent sign survives as one, so a row with 1 decimal yields "%.1f" for the
    // second call.
    std::snprintf(format, sizeof format, "%s%%.%df", "", paramSpecs[index].decimals);
    // Stored values are unclamped (1e30, NaN), so bound to the host's 9 bytes.
    std::snprintf(text, kParamTextBytes, format, denormalizeParam(index, norm));
}

static void copyBounded(const char* from, char* text) {
    std::snprintf(text, kParamTextBytes, "%s", from);
}

void copyParamName(int32_t index, char* text) { copyBounded(validIndex(index) ? paramSpecs[index].name : "", text); }
void copyParamLabel(int32_t index, char* text) { copyBounded(validIndex(index) ? paramSpecs[index].label : "", text); }
