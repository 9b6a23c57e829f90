/* Resource and control identifiers of the configuration, key and About dialogs, shared by
   the dialog resources (gpuKestrine.rc) and the dialog procedures. Plain defines: the
   resource compiler reads this file too. */
#pragma once

#define IDD_ABOUT 106
#define IDD_CONFIGURE 107
#define IDB_LOGO 108
#define IDD_KEYS 109

/* Configuration dialog */
#define IDC_SET_DEFAULT 3
#define IDC_RESOLUTION 1004
#define IDC_BOARD_NAME 1010
#define IDC_GLIDE_VERSION 1011
#define IDC_GLIDE_PATH 1014
#define IDC_GLIDE_DATE 1015
#define IDC_COPY_INFO 1017
#define IDC_VALUES 1020
#define IDC_ITEMS 1022
#define IDC_CARD_1 1033
#define IDC_CARD_2 1034
#define IDC_CARD_3 1035
#define IDC_CARD_4 1036
#define IDC_CONFIG_1 1037
#define IDC_CONFIG_2 1038
#define IDC_CONFIG_3 1039
#define IDC_CONFIG_4 1040
#define IDC_MASK_BIT 1041
#define IDC_REFRESH 1042
#define IDC_RATE_SPIN 1043
#define IDC_RATE_EDIT 1044
#define IDC_KEYS 1046
#define IDC_DYNAMIC_CACHING 1048

/* Key configuration dialog */
#define IDC_ENABLE_HOTKEYS 1045
#define IDC_KEY_MENU_SCROLL 1047
#define IDC_KEY_MENU_TOGGLE 1048
#define IDC_KEY_QC1 1049
#define IDC_KEY_QC2 1050
#define IDC_KEY_QC3 1051
#define IDC_KEY_QC4 1052
#define IDC_KEY_SHOW_VRAM 1053
#define IDC_KEY_SHOW_MORE_VRAM 1055

/* About dialog */
#define IDC_HOMEPAGE 1018
#define IDC_3DFX_HOMEPAGE 1019
#define IDC_EMAIL 1021
#define IDC_README 1023
#define IDC_LOGO 1024
