#pragma once

#include <QList>
#include <QPointer>
#include <QString>

// The main window's registry of open talk or file-share windows, one per
// contact. Workers reach the main window only through blocking queued calls, so
// the registry is touched on the user-interface thread alone and needs no lock.
// A window leaves it when it closes; one that is deleted without saying so is
// skipped all the same.
template <class TForm> class TFormRegistry
{
public:
    void Add(TForm* Form) { FForms.append(Form); }
    void Remove(const TForm* Form)
    {
        FForms.removeIf([Form](const QPointer<TForm>& entry) { return entry.isNull() || entry == Form; });
    }
    // The newest window for UserID, without regard to case.
    TForm* Find(const QString& UserID) const
    {
        for (qsizetype i = FForms.size() - 1; i >= 0; --i) {
            TForm* form = FForms.at(i);
            if (form && form->ToUserID().compare(UserID, Qt::CaseInsensitive) == 0)
                return form;
        }
        return nullptr;
    }
    qsizetype Count() const
    {
        return std::count_if(FForms.begin(), FForms.end(),
                             [](const QPointer<TForm>& f) { return !f.isNull(); });
    }

private:
    QList<QPointer<TForm>> FForms;
};
