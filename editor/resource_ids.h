// Resource, control and timer ids of the editor. Plain macros, because the
// resource script reads this file too.
#pragma once

#define IDD_EDITOR 101
#define IDM_LISTVIEW_CONTEXT 103

#define IDC_FILTER 1019
#define IDC_FADER 1074
#define IDC_CURRENT_NAME 1029
#define IDC_PLAYLIST 1028
#define IDC_PLAY 1026
#define IDC_STREAM_TITLES 1027
#define IDC_XFADE 1030
#define IDC_ID_INTERVAL 1031
#define IDC_RANDOM 1032
#define IDC_MEDIA_INFO 1033
#define IDC_TIME 1034

#define CMD_ADD_MEDIA 1015
#define CMD_ADD_PLAYLIST 1016
#define CMD_CLEAR 1017
#define CMD_EXPORT 1018
#define CMD_SKIP 1021
#define CMD_PLAY_NEXT 1022
#define CMD_REMOVE 1085
#define CMD_SET_TYPE_ID 40001
#define CMD_SET_TYPE_NORMAL 40002
#define CMD_SORT_BY_NAME 40003
#define CMD_SORT_BY_PATH 40004
#define CMD_RANDOMIZE 40005
#define CMD_PROLONG 40006

#define TIMER_FILTER 89
#define TIMER_STATUS 90

// The host's fader class and the marker it reads from the filter edit.
#define FADER_CLASS "ZELMORhfader"
#define FILTER_EDIT_MARKER 0xDEADF00B
