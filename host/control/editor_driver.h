// The operator's hands on the plug-in's editor dialog: what a click, a
// selection, a keystroke or a drop sends, and nothing a workstation's user
// could not send. UI thread only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A button's click: BN_CLICKED from the button to the dialog.
void clickEditorButton(HWND editor, int id);
// A context-menu command: WM_COMMAND with the id, as TrackPopupMenu sends it.
void runEditorMenuCommand(HWND editor, int id);
// The list's selection made exactly the given rows (all others cleared).
void selectEditorRows(HWND editor, const std::vector<int32_t>& rows);
int32_t editorRowCount(HWND editor);
// The text the list shows in the row's first column (the file name).
std::string editorRowName(HWND editor, int32_t row);
// The text of an edit typed in whole (EN_CHANGE follows, as with a paste).
void typeIntoEditor(HWND editor, int id, const std::string& text);
std::string editorText(HWND editor, int id);
// A checkbox clicked when it is not already as wanted; true when clicked.
bool setEditorCheckbox(HWND editor, int id, bool checked);
// Files and folders dropped onto the dialog, as the shell drops them.
bool dropOntoEditor(HWND editor, const std::vector<std::string>& paths);
