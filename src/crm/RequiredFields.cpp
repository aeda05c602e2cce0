/*
 * Checks a panel for required input controls left empty, stopping at the first one found.
 * CheckRequiredFields walks every descendant widget and skips those without the kvRequired
 * property. It asks IsEmpty, which handles line edits, combos, plain and rich text edits and spin
 * boxes; any other widget type never counts as empty.
 */
#include "RequiredFields.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

const char* const RequiredProperty = "kvRequired";

bool IsEmpty(const QWidget* Control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(Control))
        return edit->text().trimmed().isEmpty();
    if (const auto* combo = qobject_cast<const QComboBox*>(Control)) {
        if (combo->currentIndex() < 0)
            return true;
        // A lookup combo's value is its item data; a plain one's is its text.
        const QVariant key = combo->currentData();
        // A combo whose current item carries data "" is empty even when its text shows something;
        // without item data, the visible text decides.
        return key.isValid() ? key.toString().trimmed().isEmpty() : combo->currentText().trimmed().isEmpty();
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(Control))
        return memo->toPlainText().trimmed().isEmpty();
    if (const auto* memo = qobject_cast<const QTextEdit*>(Control))
        return memo->toPlainText().trimmed().isEmpty();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(Control))
        return spin->text().trimmed().isEmpty();
    return false;
}

} // namespace

bool CheckRequiredFields(QWidget* Panel)
{
    // A null panel has nothing to check and passes.
    if (!Panel)
        return true;
    // findChildren is recursive and returns widgets in object-tree order, so "first" means first
    // in that order, not in tab or screen order.
    const QList<QWidget*> controls = Panel->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!control->property(RequiredProperty).toBool() || !IsEmpty(control))
            continue;
        QMessageBox::information(Panel, QStringLiteral("提示"),
                                 control->toolTip() + QStringLiteral("不能为空！"), QMessageBox::Ok);
        control->setFocus();
        return false;
    }
    return true;
}
