// The five parameter controls, bound through paramSpecs' control ids, the
// host notices, and the position fader.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "abi/param_table.h"
#include "editor/editor_window.h"
#include "editor/resource_ids.h"
#include "engine/host_link.h"

// The row whose checkbox (toggle rows) or edit (linear rows) is this control.
static int32_t paramOfControl(WORD controlId) {
    for (int32_t i = 0; i < kParamCount; ++i) {
        const ParamSpec& row = paramSpecs[i];
        if (isToggle(row) ? checkboxId(row) == controlId : editId(row) == controlId) return i;
    }
    return -1;
}

// Does nothing while hostCallback is null. The host gets the value narrowed to float; paramValues
// keeps the double.
void sendHostNotice(PluginInstance* inst, int32_t param, double norm) {
    if (hostCallback) hostCallback(&inst->effect, 0 /* audioMasterAutomate */, param, 0, nullptr, (float)norm);
}

// The value and the refresh request are set under one hold of renderLock. requestRefresh takes
// that lock again, so its owner must be able to re-enter it. The host is called only after the
// release, so its code never runs inside this hold.
static void storeParam(PluginInstance* inst, int32_t param, double norm) {
    {
        LockGuard hold(&inst->renderLock);
        inst->paramValues[param] = norm;
        requestRefresh(inst, kRefreshStatus);
    }
    sendHostNotice(inst, param, norm);
}

void refreshParamControls(PluginInstance* inst, HWND window) {
    // SetDlgItemTextA makes an edit send EN_CHANGE at once. Without the guard handleParamCommand
    // would store the formatted, possibly rounded text back as the value.
    ++refreshGuard;
    for (int32_t i = 0; i < kParamCount; ++i) {
        const ParamSpec& row = paramSpecs[i];
        double value = inst->paramValues[i];
        if (isToggle(row)) {
            CheckDlgButton(window, checkboxId(row), value >= 0.5 ? BST_CHECKED : BST_UNCHECKED);
        } else if (editId(row)) {
            char text[kParamTextBytes];
            formatParam(i, value, text);
            SetDlgItemTextA(window, editId(row), text);
        }
    }
    --refreshGuard;
}

void handleParamCommand(PluginInstance* inst, HWND window, WORD controlId, WORD code) {
    if (refreshGuard) return;
    // Code 0 is a button click (BN_CLICKED), and menu commands carry it too, hence the check that
    // the id belongs to a toggle row.
    if (code == 0) {
        int32_t param = paramOfControl(controlId);
        if (param < 0 || !isToggle(paramSpecs[param])) return;
        storeParam(inst, param, IsDlgButtonChecked(window, controlId) == BST_CHECKED ? 1.0 : 0.0);
    } else if (code == EN_CHANGE) {
        if (controlId == IDC_FILTER) restartFilterTimer(window);
        int32_t param = paramOfControl(controlId);
        if (param < 0 || isToggle(paramSpecs[param])) return;
        char text[512];
        // Empty or non-numeric text reads as 0 in atof, so clearing the edit stores the normalized
        // form of 0.
        GetDlgItemTextA(window, controlId, text, sizeof text);
        // Every keystroke is applied: "120" passes through 1 and 12.
        storeParam(inst, param, normalizeParam(param, std::atof(text)));
    }
}

void handleFaderScroll(PluginInstance* inst, HWND window, HWND control) {
    LRESULT faderPos = SendMessageA(control, TBM_GETPOS, 0, 0);
    ++refreshGuard;
    // Without the null test a missing fader would match a null control. seekHeld stays 1 until
    // refreshStatus finds the mouse capture gone. For a 200 second item, fader position 250 gives
    // 200 * 250 / 1000 = 50 seconds.
    if (control && control == GetDlgItem(window, IDC_FADER)) {
        LockGuard hold(&inst->renderLock);
        inst->seekHeld = 1;
        // Thousandths of the item's length, deliberately not clamped.
        if (MediaSource* source = inst->currentSource.load())
            inst->position = source->lengthSeconds() * (double)(int32_t)faderPos / 1000.0;
    }
    --refreshGuard;
}
