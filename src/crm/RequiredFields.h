#pragma once

class QWidget;

// Required controls carry the property "kvRequired" = true and a tool tip that
// names them. The first one left empty (trimmed text, or no current choice)
// shows its tool tip followed by "不能为空！" (title "提示"), takes the focus and
// makes the check fail.
bool CheckRequiredFields(QWidget* Panel);
