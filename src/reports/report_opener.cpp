#include "reports/report_opener.h"

#include "common/prompter.h"
#include "reports/report_editor.h"
#include "reports/report_list.h"

void openReportInEditor(QSqlDatabase db, Prompter &prompter, const QString &projectNumber, int nikkeiId,
                        const QString &companyName, QWidget *parent)
{
    const QString id = QString::number(nikkeiId);
    ReportList list(db, projectNumber, SortByDate);
    // The list walks to the report; it stops on the last one when the report is gone.
    if (const QString message = list.NikkeiShow(id); !message.isEmpty())
        prompter.information(message);
    if (list.projectGone())
        return;
    if (list.currentNikkeiId() != id) {
        prompter.information(QStringLiteral("この日報は削除されています。"));
        return;
    }
    TF_Nippou editor(db, prompter, list, companyName, parent);
    editor.exec();
}
