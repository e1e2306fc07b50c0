#include "host/gui/stream_window.h"

#define STREAM_SOURCE_CLASS "StandinStreamSource"

static WNDPROC plainEditProc;
static StreamTitleMap titleMap;
static void* titleMapContext;

void setStreamTitleMap(StreamTitleMap map, void* context) {
    titleMap = map;
    titleMapContext = context;
}

// The host's title in place of the plug-in's, as UTF-16 so that no
// character is lost to the code page.
static bool showMappedTitle(HWND edit, const char* ansi, LRESULT* result) {
    std::string utf8;
    if (!titleMap || !titleMap(titleMapContext, ansi, &utf8)) return false;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    SendMessageW(GetDlgItem(GetParent(edit), kStreamHistoryControl), LB_ADDSTRING, 0, (LPARAM)wide.c_str());
    *result = CallWindowProcW(plainEditProc, edit, WM_SETTEXT, 0, (LPARAM)wide.c_str());
    return true;
}

// The title edit records each text it is given before showing it.
static LRESULT CALLBACK titleEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT mapped = 0;
    if (message == WM_SETTEXT && lParam && showMappedTitle(edit, (const char*)lParam, &mapped)) return mapped;
    if (message == WM_SETTEXT && lParam) {
        HWND history = GetDlgItem(GetParent(edit), kStreamHistoryControl);
        SendMessageA(history, LB_ADDSTRING, 0, lParam);
    }
    return CallWindowProcA(plainEditProc, edit, message, wParam, lParam);
}

static void createStreamControls(HWND window) {
    HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(window, GWLP_HINSTANCE);
    HWND title = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 8,
                                 8, 360, 22, window, (HMENU)(INT_PTR)kStreamTitleControl, instance, nullptr);
    CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 8, 36,
                    360, 120, window, (HMENU)(INT_PTR)kStreamHistoryControl, instance, nullptr);
    plainEditProc = (WNDPROC)SetWindowLongPtrA(title, GWLP_WNDPROC, (LONG_PTR)titleEditProc);
}

static LRESULT CALLBACK streamSourceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) createStreamControls(window);
    if (message == WM_CLOSE) {
        ShowWindow(window, SW_HIDE);  // lives as long as the host
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createStreamSourceWindow(HINSTANCE instance, bool visible) {
    WNDCLASSA known;
    if (!GetClassInfoA(instance, STREAM_SOURCE_CLASS, &known)) {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = streamSourceProc;
        cls.hInstance = instance;
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        cls.lpszClassName = STREAM_SOURCE_CLASS;
        if (!RegisterClassA(&cls)) return nullptr;
    }
    return CreateWindowExA(0, STREAM_SOURCE_CLASS, STREAM_SOURCE_WINDOW_TEXT,
                           WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), CW_USEDEFAULT, CW_USEDEFAULT, 390, 200,
                           nullptr, nullptr, instance, nullptr);
}

int streamTitleCount(HWND window) {
    return (int)SendDlgItemMessageA(window, kStreamHistoryControl, LB_GETCOUNT, 0, 0);
}

void streamTitleAt(HWND window, int i, char* text, int size) {
    text[0] = 0;
    HWND history = GetDlgItem(window, kStreamHistoryControl);
    LRESULT length = SendMessageA(history, LB_GETTEXTLEN, i, 0);
    if (length == LB_ERR || length >= size) return;
    SendMessageA(history, LB_GETTEXT, i, (LPARAM)text);
}
