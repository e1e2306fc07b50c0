/*
 * Draws and runs a horizontal slider whose only state is its position, kept in the window's extra
 * bytes. Mouse and keys both go through the same setter, which clamps, and then tell the parent; a
 * position set by TBM_SETPOS is stored without telling it. The class must be registered before a
 * dialog that uses it is created.
 */
#include "host/gui/fader.h"

#include <windows.h>

#include <commctrl.h>

// Window words: 0 is the plug-in's to set; the position follows it.
constexpr int kPositionWord = sizeof(LONG_PTR);
constexpr int kThumbWidth = 10;

static int faderPosition(HWND fader) { return (int)GetWindowLongPtrA(fader, kPositionWord); }

static void setFaderPosition(HWND fader, LPARAM pos, bool redraw) {
    if (pos < 0) pos = 0;
    if (pos > kFaderMax) pos = kFaderMax;
    SetWindowLongPtrA(fader, kPositionWord, pos);
    if (redraw) InvalidateRect(fader, nullptr, TRUE);
}

// The position travels in the high word of wParam, which holds 0 to 1000 with room to spare. It is
// read after clamping, and SendMessage returns only when the parent has handled it.
static void notifyParent(HWND fader, int code) {
    SendMessageA(GetParent(fader), WM_HSCROLL, MAKEWPARAM(code, faderPosition(fader)), (LPARAM)fader);
}

// Puts the thumb's middle under the mouse. In a client area 210 wide the track is 200, so x = 105
// gives (105 - 5) * 1000 / 200 = 500. A window no wider than the thumb has no track and gives 0.
static void moveToMouse(HWND fader, int x) {
    RECT client;
    GetClientRect(fader, &client);
    int track = client.right - kThumbWidth;
    int pos = track > 0 ? MulDiv(x - kThumbWidth / 2, kFaderMax, track) : 0;
    setFaderPosition(fader, pos, true);
    notifyParent(fader, TB_THUMBTRACK);
}

static void paintFader(HWND fader) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(fader, &paint);
    RECT client;
    GetClientRect(fader, &client);
    int middle = client.bottom / 2;
    RECT channel = {kThumbWidth / 2, middle - 2, client.right - kThumbWidth / 2, middle + 2};
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    // The reverse of moveToMouse: position 500 in a width of 210 puts the left edge at 100 and the
    // middle at 105.
    int left = MulDiv(faderPosition(fader), client.right - kThumbWidth, kFaderMax);
    RECT thumb = {left, 1, left + kThumbWidth, client.bottom - 1};
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
    EndPaint(fader, &paint);
}

static bool handleFaderKey(HWND fader, WPARAM key) {
    int step = key == VK_LEFT || key == VK_DOWN ? -10 : key == VK_RIGHT || key == VK_UP ? 10 : 0;
    // Home and End step by the full range and leave it to the clamp to stop at 0 or kFaderMax.
    if (key == VK_HOME) step = -kFaderMax;
    if (key == VK_END) step = kFaderMax;
    if (!step) return false;
    setFaderPosition(fader, faderPosition(fader) + step, true);
    notifyParent(fader, step < 0 ? TB_LINEUP : TB_LINEDOWN);
    notifyParent(fader, TB_ENDTRACK);
    return true;
}

static LRESULT CALLBACK faderProc(HWND fader, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TBM_GETPOS:
        return faderPosition(fader);
    case TBM_SETPOS:
        setFaderPosition(fader, lParam, wParam != 0);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(fader);
        SetCapture(fader);
        // The cast to short keeps the sign: with the mouse captured, x is negative left of the
        // fader.
        moveToMouse(fader, (short)LOWORD(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == fader) moveToMouse(fader, (short)LOWORD(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() != fader) return 0;
        ReleaseCapture();
        notifyParent(fader, TB_THUMBPOSITION);
        notifyParent(fader, TB_ENDTRACK);
        return 0;
    case WM_KEYDOWN:
        if (handleFaderKey(fader, wParam)) return 0;
        break;
    // Without this a dialog would take the arrow keys to move the focus between controls.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_PAINT:
        paintFader(fader);
        return 0;
    }
    return DefWindowProcA(fader, message, wParam, lParam);
}

bool registerFaderClass(HINSTANCE instance) {
    WNDCLASSA known;
    if (GetClassInfoA(instance, FADER_WINDOW_CLASS, &known)) return true;
    WNDCLASSA cls = {};
    cls.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;  // global: the plug-in's dialog creates it
    cls.lpfnWndProc = faderProc;
    // Room for both window words. Windows zeroes them, so a new fader starts at position 0.
    cls.cbWndExtra = 2 * sizeof(LONG_PTR);
    cls.hInstance = instance;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    cls.lpszClassName = FADER_WINDOW_CLASS;
    return RegisterClassA(&cls) != 0;
}
