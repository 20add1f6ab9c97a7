/* Numbers of the resources and of the controls in them: the one definition that the resource
   script, the window code and the platform table (its Directories columns) all take. Plain
   #defines, since the resource compiler reads this file too. */
#pragma once

/* Templates, menu and pictures. */
#define IDD_MAIN 101
#define IDB_BANNER 102
#define IDR_MAIN_MENU 103
#define IDD_ABOUT 104
#define IDI_PROGRAM 105
#define IDD_DIRECTORIES 106
#define IDD_README 107
#define IDD_INSTALLED 120
#define IDD_HISTORY 121
#define IDD_PLAN 130
#define IDR_ENTRY_MENU 131

/* Main window. The status bar and its progress bar are made at run time. */
#define IDC_BANNER 1002
#define IDC_PROGRESS 1003
#define IDC_STATUS_BAR 1004
#define IDC_PATCH_LIST 1010
#define IDC_TABS 1013
#define IDC_VIEW_README 1014

/* About box: the links, and the version line under the title. */
#define IDC_LINK_OFFICE 1005
#define IDC_LINK_ORGANISATION 1006
#define IDC_LINK_AUTHOR 1007
#define IDC_ABOUT_VERSION 1008

/* Readme viewer. */
#define IDC_README_TEXT 1015

/* "Installed patches" and "History": one table each. */
#define IDC_INSTALLED_LIST 1030
#define IDC_HISTORY_LIST 1031

/* "What will change": the first line of the plan and its changes. */
#define IDC_PLAN_HEADLINE 1040
#define IDC_PLAN_LIST 1041

/* Directories dialog: path fields and Browse buttons. The platform table's rows carry them,
   and the dialog code takes them from there. */
#define IDC_PATH_PATCHES 1012
#define IDC_PATH_TIECD 1017
#define IDC_PATH_TIE 1013
#define IDC_PATH_XVT 1014
#define IDC_PATH_BOP 1015
#define IDC_PATH_XWA 1016
#define IDC_BROWSE_PATCHES 3
#define IDC_BROWSE_TIECD 8
#define IDC_BROWSE_TIE 4
#define IDC_BROWSE_XVT 5
#define IDC_BROWSE_BOP 6
#define IDC_BROWSE_XWA 7

/* Menu commands. */
#define IDM_EXIT 40004
#define IDM_ABOUT 40006
#define IDM_PREFERENCES 40007
#define IDM_CONTENTS 40009
#define IDM_INSTALLED 40020
#define IDM_HISTORY 40021
#define IDM_OPEN_PATCH_FOLDER 40022
#define IDM_OPEN_GAME_FOLDER 40023

/* The menu of a list entry (right-click); each acts on the focused row. */
#define IDM_ENTRY_ACTIVATE 40030
#define IDM_ENTRY_PLAN 40031
#define IDM_ENTRY_README 40032
