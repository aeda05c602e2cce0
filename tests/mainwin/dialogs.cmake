# tests of the dialogs
