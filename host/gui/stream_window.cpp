/*
 * Gives the plug-in a window whose title edit it can write to, and keeps a history of what
 * arrives. A WM_SETTEXT sent to the edit reaches titleEditProc, which asks the host's map for a
 * replacement, adds the resulting text to the list box and then lets the edit show the same text.
 * The map and its context are file-wide state shared by every such window, as is the edit's saved
 * procedure. The two reading functions at the end look only at the list box, so they report
 * arrivals rather than what the edit shows now.
 */
#include "host/gui/stream_window.h"

#define STREAM_SOURCE_CLASS "StandinStreamSource"

static WNDPROC plainEditProc;
static StreamTitleMap titleMap;
static void* titleMapContext;

// Both pointers are kept as given, so the context must stay valid for as long as the map is set. A
// null map leaves every title as the plug-in wrote it.
void setStreamTitleMap(StreamTitleMap map, void* context) {
    titleMap = map;
    titleMapContext = context;
}

// The plug-in's title as the code page gives it back, for the host's map.
static std::string ansiOf(const wchar_t* wide) {
    // With a length of -1 the count includes the terminating null: "abc" gives n = 4, and the
    // resize below cuts the string back to 3.
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return "";
    std::string ansi(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &ansi[0], n, nullptr, nullptr);
    ansi.resize(size_t(n - 1));
    return ansi;
}

// The host's title in place of the plug-in's; empty to keep the plug-in's.
static std::wstring mappedTitle(const wchar_t* given) {
    std::string utf8;
    if (!titleMap || !titleMap(titleMapContext, ansiOf(given).c_str(), &utf8)) return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // 0 is a failed conversion and 1 is just the null, so a map that answers true with empty text
    // still leaves the plug-in's title in place.
    if (n <= 1) return L"";
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    wide.resize(size_t(n - 1));
    return wide;
}

// The title edit records each text it is given before showing it. It is
// subclassed as a Unicode window, so that a title from tags keeps every
// character the code page lacks; the plug-in's ANSI text arrives converted.
static LRESULT CALLBACK titleEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SETTEXT || !lParam) return CallWindowProcW(plainEditProc, edit, message, wParam, lParam);
    std::wstring mapped = mappedTitle((const wchar_t*)lParam);
    // The pointer borrows from `mapped`, which therefore has to live until both calls below have
    // returned.
    LPARAM text = mapped.empty() ? lParam : (LPARAM)mapped.c_str();
    SendMessageW(GetDlgItem(GetParent(edit), kStreamHistoryControl), LB_ADDSTRING, 0, text);
    return CallWindowProcW(plainEditProc, edit, message, wParam, text);
}

static void createStreamControls(HWND window) {
    HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(window, GWLP_HINSTANCE);
    HWND title = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 8,
                                 8, 360, 22, window, (HMENU)(INT_PTR)kStreamTitleControl, instance, nullptr);
    CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 8, 36,
                    360, 120, window, (HMENU)(INT_PTR)kStreamHistoryControl, instance, nullptr);
    // The W form makes WM_SETTEXT arrive as wide text, which the cast in titleEditProc relies on.
    // The value returned may be a handle rather than a plain address, so it is only called through
    // CallWindowProcW.
    plainEditProc = (WNDPROC)SetWindowLongPtrW(title, GWLP_WNDPROC, (LONG_PTR)titleEditProc);
}

static LRESULT CALLBACK streamSourceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) createStreamControls(window);
    if (message == WM_CLOSE) {
        // Returning here keeps WM_CLOSE from DefWindowProcA, which would destroy the window and
        // its history with it.
        ShowWindow(window, SW_HIDE);  // lives as long as the host
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createStreamSourceWindow(HINSTANCE instance, bool visible) {
    WNDCLASSA known;
    // A class name can be registered only once per module, so a second window reuses the class the
    // first one registered.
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
    // Set first, so that each early return leaves an empty string; `size` must be at least 1.
    text[0] = 0;
    HWND history = GetDlgItem(window, kStreamHistoryControl);
    LRESULT length = SendMessageA(history, LB_GETTEXTLEN, i, 0);
    // The length leaves out the null, so a size of 10 takes at most 9 characters. LB_GETTEXT is
    // not told the buffer's size, so a longer title is dropped here instead of being cut.
    if (length == LB_ERR || length >= size) return;
    SendMessageA(history, LB_GETTEXT, i, (LPARAM)text);
}
