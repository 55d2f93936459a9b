#include "f_sqlerror.h"

#include <QStringList>

#include "app/app_state.h"
#include "runtime/dialogs.h"

void f_sqlerror(AppState& state, const QString& judul) {
    QString ls_sqlstate;
    QString ls_errormsg;
    qint32 ll_nativeerror = 0;
    QStringList messages;
    QString first;
    while (state.odbc.SQLError(ls_sqlstate, ll_nativeerror, ls_errormsg) == 0) {
        if (messages.isEmpty())
            first = ls_sqlstate;
        messages << ls_errormsg;
    }
    state.odbc.dropStatement();
    QString text = messages.join('\n');
    if (messages.isEmpty())
        text = QStringLiteral("The ODBC call failed (return code %1) and the driver gave no reason.")
                   .arg(state.odbc.lastReturnCode());
    state.dialogs.messageBox({judul + QStringLiteral(" ODBC : ") + first, text});
}
